#include "Core/Guid.h"
#include "Ui/Accessibility.h"
#include "Ui/FilePicker.h"
#include "UiTestApplication.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "support/WindowSystem.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;

// What Qt says about item indexes while a test runs: a complaint about an
// invalid index means an accessible interface asked for a cell that is not
// there (or no longer is), and one about a child it cannot create that a view
// told of a child its interface does not have.
class IndexComplaints {
public:
    IndexComplaints() {
        current() = this;
        previous_ = qInstallMessageHandler(&IndexComplaints::handle);
    }
    ~IndexComplaints() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    IndexComplaints(const IndexComplaints&) = delete;
    IndexComplaints& operator=(const IndexComplaints&) = delete;

    std::vector<std::string> taken() {
        const std::lock_guard lock(mutex_);
        return complaints_;
    }

private:
    static IndexComplaints*& current() {
        static IndexComplaints* instance = nullptr;
        return instance;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        IndexComplaints* self = current();
        const QString lower = message.toLower();
        if (self != nullptr &&
            (lower.contains(QStringLiteral("invalid index")) || lower.contains(QStringLiteral("invalid tree cell")) ||
             lower.contains(QStringLiteral("fix my children")) ||
             lower.contains(QStringLiteral("cannot create accessible child")))) {
            const std::lock_guard lock(self->mutex_);
            self->complaints_.push_back(message.toStdString());
        }
        if (self != nullptr && self->previous_ != nullptr) self->previous_(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> complaints_;
};

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As when a screen reader is attached: views report their changes to
        // accessibility only while the platform's accessibility is on.
        screenReader_.emplace();
        ASSERT_TRUE(QAccessible::isActive());
        useAccessibleInterfaces();
        owner.resize(390, 844);
        owner.show();
    }
    void TearDown() override { screenReader_.reset(); }

    // Runs the picker for the owner; act runs once it is shown, and the picker
    // is cancelled after it.
    template <typename Act>
    void withPicker(Act act) {
        std::unique_ptr<QFileDialog> picker = makeFilePicker(&owner, QStringLiteral("Save PDF report"));
        picker->setAcceptMode(QFileDialog::AcceptSave);
        picker->setNameFilter(QStringLiteral("PDF documents (*.pdf)"));
        QFileDialog* shown = picker.get();
        QTimer::singleShot(0, shown, [shown, act] {
            ASSERT_TRUE(test::waitUntil([shown] { return shown->isVisible(); }));
            act(*shown);
            shown->reject();
        });
        runFilePicker(*picker);
    }

    QApplication& application = test::uiApplication();
    std::optional<test::ScreenReaderAttached> screenReader_;
    QWidget owner;
};

std::string temporaryName(int n) {
    return n % 2 == 0 ? "report-" + newGuidText() + ".pdf"
                      : "report" + std::to_string(n) + ".pdf." + newGuidText() + ".tmp";
}

// Everything a screen reader asks of a view's interface and of its cells: the
// children one by one with their parent and place, and the table's cells by
// row and column. The names of the cells heard are collected.
void walkView(QAbstractItemView* view, std::set<std::string>& heard) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(face, nullptr);
    if (!face->isValid()) return;
    const int children = face->childCount();
    for (int i = 0; i < children; ++i) {
        QAccessibleInterface* child = face->child(i);
        if (child == nullptr || !child->isValid()) continue;
        QAccessibleInterface* parent = child->parent();
        if (parent != nullptr) parent->indexOfChild(child);
        face->indexOfChild(child);
        const QString name = child->text(QAccessible::Name);
        child->rect();
        child->state();
        if (QAccessibleTableCellInterface* cell = child->tableCellInterface()) {
            cell->rowIndex();
            cell->columnIndex();
            cell->isSelected();
            if (cell->columnIndex() == 0) heard.insert(name.toStdString());
            if (QAccessibleInterface* table = cell->table()) table->childCount();
        }
    }
    if (QAccessibleTableInterface* table = face->tableInterface()) {
        const int rows = table->rowCount();
        const int columns = table->columnCount();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                QAccessibleInterface* cell = table->cellAt(row, column);
                if (cell == nullptr || !cell->isValid()) continue;
                cell->text(QAccessible::Name);
                if (QAccessibleTableCellInterface* place = cell->tableCellInterface()) place->rowIndex();
                if (QAccessibleInterface* up = cell->parent()) up->childCount();
            }
        }
        table->selectedCells();
        table->selectedRows();
    }
}

// While it lives, what the views tell accessibility is handed to told(), as
// a platform's bridge is handed it.
class ViewListener {
public:
    explicit ViewListener(std::vector<QAbstractItemView*> views) : views_(std::move(views)) {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&ViewListener::update);
    }
    virtual ~ViewListener() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    ViewListener(const ViewListener&) = delete;
    ViewListener& operator=(const ViewListener&) = delete;

protected:
    virtual void told(QAbstractItemView* view, QAccessibleEvent* event) = 0;

private:
    static ViewListener*& current() {
        static ViewListener* instance = nullptr;
        return instance;
    }

    static void update(QAccessibleEvent* event) {
        ViewListener* self = current();
        if (self == nullptr) return;
        const auto found = std::find(self->views_.begin(), self->views_.end(), event->object());
        if (found != self->views_.end()) self->told(*found, event);
    }

    std::vector<QAbstractItemView*> views_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

// While it lives, a view's announcement of a change to its rows is answered
// as a screen reader answers it: by reading the view at once, in the middle
// of the model's change.
class ReadOnEveryChange final : public ViewListener {
public:
    ReadOnEveryChange(std::vector<QAbstractItemView*> views, std::set<std::string>& heard)
        : ViewListener(std::move(views)), heard_(heard) {}

private:
    void told(QAbstractItemView* view, QAccessibleEvent*) override {
        if (reading_) return;
        reading_ = true;
        walkView(view, heard_);
        reading_ = false;
    }

    std::set<std::string>& heard_;
    bool reading_ = false;
};

// A screen reader reads the picker while the folder it shows is still being
// loaded and its files come and go (the program's own temporaries among them,
// as a backup or export in progress leaves them): every question is answered
// without a crash or a complaint about an invalid index, the temporaries are
// never heard, and once the folder settles the list is heard with its files.
TEST_F(FilePickerTest, AScreenReaderReadsThePickerWhileItsFolderChanges) {
    test::TempDir root;
    const fs::path busy = root / "busy";
    const fs::path quiet = root / "quiet";
    fs::create_directories(busy);
    fs::create_directories(quiet);
    for (int n = 0; n < 60; ++n) {
        test::writeFile(busy / ("report" + std::to_string(n) + ".pdf"), "%PDF");
        test::writeFile(busy / temporaryName(n), "%PDF");
        test::writeFile(quiet / ("quiet" + std::to_string(n) + ".pdf"), "%PDF");
    }
    test::writeFile(busy / "notes.txt", "not a report");

    IndexComplaints complaints;
    std::set<std::string> heard;
    std::set<std::string> settled;
    withPicker([&](QFileDialog& picker) {
        std::vector<QAbstractItemView*> views;
        for (auto* view : picker.findChildren<QAbstractItemView*>()) {
            const QString name = view->objectName();
            if (name == QStringLiteral("listView") || name == QStringLiteral("treeView")) views.push_back(view);
        }
        ASSERT_EQ(views.size(), 2u);
        const ReadOnEveryChange reader(views, heard);
        // And as soon as the model has moved its rows, before the views have laid
        // themselves out anew.
        QAbstractItemModel* model = views.front()->model();
        const auto readViews = [&views, &heard] {
            for (QAbstractItemView* view : views) walkView(view, heard);
        };
        const QMetaObject::Connection moved = QObject::connect(model, &QAbstractItemModel::layoutChanged, readViews);
        const QMetaObject::Connection removed = QObject::connect(model, &QAbstractItemModel::rowsRemoved, readViews);
        for (int round = 0; round < 40; ++round) {
            // Another folder every few rounds, and files written and removed in
            // between, while the model still loads the last folder in its thread.
            if (round % 5 == 0) {
                picker.setDirectory(QString::fromStdString((round % 10 == 0 ? busy : quiet).string()));
            }
            // Each of its views shown in turn, so that each lays out its rows.
            if (round % 10 == 0) {
                picker.setViewMode(round % 20 == 0 ? QFileDialog::Detail : QFileDialog::List);
            }
            test::writeFile(busy / ("added" + std::to_string(round) + ".pdf"), "%PDF");
            test::writeFile(busy / temporaryName(round), "%PDF");
            if (round % 3 == 0) fs::remove(busy / ("report" + std::to_string(round) + ".pdf"));
            for (int step = 0; step < 4; ++step) {
                QCoreApplication::processEvents();
                for (QAbstractItemView* view : views) walkView(view, heard);
            }
        }
        QObject::disconnect(moved);
        QObject::disconnect(removed);
        // Settled on the busy folder: the list is heard with its reports, and only them.
        picker.setDirectory(QString::fromStdString(busy.string()));
        std::set<std::string> expected;
        for (const auto& entry : fs::directory_iterator(busy)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".pdf") && !name.starts_with("report-")) expected.insert(name);
        }
        EXPECT_TRUE(test::waitUntil([&] {
            settled.clear();
            walkView(views.front(), settled);
            return settled == expected;
        })) << settled.size()
            << " heard, " << expected.size() << " expected";
    });

    EXPECT_EQ(complaints.taken(), std::vector<std::string>{});
    for (const std::string& name : heard) {
        EXPECT_FALSE(name.find(".tmp") != std::string::npos || name.starts_with("report-")) << name;
    }
    EXPECT_FALSE(heard.empty());
}

// What a screen reader is told by the picker's views while it lives: each
// selection and focus event resolved to the entry it names, as a platform
// bridge resolves it (the view's interface asked for the event's child), with
// whether that entry was selected, or the view's current one, as it was told.
class ToldEntries final : public ViewListener {
public:
    struct Told {
        std::string view;
        QAccessible::Event type;
        int child;
        std::string entry;  // empty when the child could not be made
        bool selected;
        bool current;
    };

    using ViewListener::ViewListener;

    // What was told since the last call.
    std::vector<Told> take() { return std::exchange(told_, {}); }

private:
    void told(QAbstractItemView* view, QAccessibleEvent* event) override {
        const QAccessible::Event type = event->type();
        if (type != QAccessible::Focus && type != QAccessible::SelectionAdd && type != QAccessible::SelectionRemove) {
            return;
        }
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
        QAccessibleInterface* child = face != nullptr ? face->child(event->child()) : nullptr;
        Told told{view->objectName().toStdString(), type, event->child(), {}, false, false};
        if (child != nullptr) {
            told.entry = child->text(QAccessible::Name).toStdString();
            told.selected = child->state().selected;
            told.current = view->currentIndex().isValid() &&
                           view->currentIndex().data().toString() == child->text(QAccessible::Name);
        }
        told_.push_back(told);
    }

    std::vector<Told> told_;
};

// The views of a picker showing the backups a-first, b-second and c-third.
struct BackupViews {
    QAbstractItemView* list = nullptr;
    QAbstractItemView* detail = nullptr;

    QAbstractItemView* shown(QFileDialog& picker) const {
        return picker.viewMode() == QFileDialog::Detail ? detail : list;
    }
};

// Taps the entry of that name in the view.
void tap(QAbstractItemView* view, const QString& name) {
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex entry = view->model()->index(row, 0, root);
        if (entry.data().toString() == name) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
            return;
        }
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
}

// Whatever moves the selection, in the list and in the detail view (typing a
// name into the file name, a tap, a key), each selection and focus event
// either view sends names the entry that is selected or focused: a screen
// reader resolves the event's child through the view's interface, which must
// number its children as the view numbers them in its events (a detail view
// counts a row of column headings before its entries, shown or not).
TEST_F(FilePickerTest, AScreenReaderIsToldTheEntryThatIsSelectedOrFocused) {
    test::TempDir root;
    for (const char* name : {"a-first.veskbackup", "b-second.veskbackup", "c-third.veskbackup"}) {
        test::writeFile(root / name, "backup");
    }
    IndexComplaints complaints;
    withPicker([&](QFileDialog& picker) {
        picker.setNameFilter(QStringLiteral("Backups (*.veskbackup)"));
        picker.setDirectory(QString::fromStdString(root.path().string()));
        BackupViews views{picker.findChild<QAbstractItemView*>(QStringLiteral("listView")),
                          picker.findChild<QAbstractItemView*>(QStringLiteral("treeView"))};
        auto* fileName = picker.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(views.list != nullptr && views.detail != nullptr && fileName != nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return views.list->model()->rowCount(views.list->rootIndex()) == 3; }));

        struct Step {
            const char* what;
            QFileDialog::ViewMode mode;
            std::function<void(QFileDialog&)> act;
            std::string chosen;
            bool focused;  // the view the step acted in is focused on it
        };
        // A name typed over what the box holds, an entry tapped, a key pressed in the view shown.
        const std::vector<std::string> names{"a-first.veskbackup", "b-second.veskbackup", "c-third.veskbackup"};
        const auto typeIn = [&fileName](const std::string& name) {
            return [&fileName, name](QFileDialog&) {
                fileName->setFocus();
                fileName->selectAll();
                QTest::keyClicks(fileName, QString::fromStdString(name));
            };
        };
        const auto tapOn = [&views](const std::string& name) {
            return [&views, name](QFileDialog& shown) { tap(views.shown(shown), QString::fromStdString(name)); };
        };
        const auto press = [&views](Qt::Key key) {
            return [&views, key](QFileDialog& shown) { QTest::keyClick(views.shown(shown), key); };
        };
        // Each step moves the selection, and each tap the focus, from where the steps before left them.
        struct Round {
            QFileDialog::ViewMode mode;
            int typed;
            int tapped;
        };
        std::vector<Step> steps;
        for (const Round& round : {Round{QFileDialog::List, 0, 1}, Round{QFileDialog::Detail, 2, 0}}) {
            steps.push_back({"typed", round.mode, typeIn(names[round.typed]), names[round.typed], false});
            steps.push_back({"tapped", round.mode, tapOn(names[round.tapped]), names[round.tapped], true});
            steps.push_back({"moved down", round.mode, press(Qt::Key_Down), names[round.tapped + 1], true});
            steps.push_back({"moved up", round.mode, press(Qt::Key_Up), names[round.tapped], true});
        }
        for (const Step& step : steps) {
            picker.setViewMode(step.mode);
            QCoreApplication::processEvents();
            ToldEntries told({views.list, views.detail});
            step.act(picker);
            QCoreApplication::processEvents();
            const std::string where = std::string(step.mode == QFileDialog::Detail ? "detail view, " : "list, ") +
                                      step.what + " " + step.chosen;
            SCOPED_TRACE(where);
            std::set<std::string> added;
            bool focused = false;
            for (const ToldEntries::Told& event : told.take()) {
                // A focus event for the view itself names no entry.
                if (event.type == QAccessible::Focus && event.child < 0) continue;
                const std::string said = event.view + " told " + std::to_string(event.type) + " of child " +
                                         std::to_string(event.child) + ": \"" + event.entry + "\"";
                if (event.type == QAccessible::SelectionRemove) {
                    EXPECT_TRUE(!event.entry.empty() && event.entry != step.chosen && !event.selected) << said;
                    continue;
                }
                EXPECT_EQ(event.entry, step.chosen) << said;
                if (event.type == QAccessible::SelectionAdd) {
                    EXPECT_TRUE(event.selected) << said;
                    added.insert(event.view);
                }
                if (event.type == QAccessible::Focus) {
                    EXPECT_TRUE(event.current) << said;
                    focused = focused || event.view == views.shown(picker)->objectName().toStdString();
                }
            }
            // The two views share the selection: each tells of it.
            EXPECT_EQ(added, (std::set<std::string>{"listView", "treeView"}));
            if (step.focused) EXPECT_TRUE(focused) << "no focus event for the entry";
            if (step.focused) EXPECT_EQ(views.list->currentIndex().data().toString().toStdString(), step.chosen);
        }
    });
    EXPECT_EQ(complaints.taken(), std::vector<std::string>{});
}

// The folder box shows the end of the folder's path, which tells folders
// apart: the whole path when it fits, else as many of its last parts as fit
// after an ellipsis, else the end of its last part.
TEST_F(FilePickerTest, TheFolderBoxShowsTheEndOfTheFolder) {
    const QFontMetrics metrics(owner.font());
    const QString folder = QStringLiteral("/home/inspector/Documents/Inspection reports");
    const QString ellipsis(QChar(0x2026));
    const auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    struct Case {
        int room;
        QString shown;
    };
    const QString lastTwo = ellipsis + QStringLiteral("/Documents/Inspection reports");
    const QString last = ellipsis + QStringLiteral("/Inspection reports");
    for (const Case& c : {Case{width(folder), folder}, Case{width(lastTwo), lastTwo}, Case{width(lastTwo) - 1, last},
                          Case{width(last), last}}) {
        EXPECT_EQ(folderBoxText(folder, metrics, c.room).toStdString(), c.shown.toStdString()) << c.room;
    }
    // Narrower than the last part: its end, after an ellipsis.
    const QString end = folderBoxText(folder, metrics, width(last) / 2);
    EXPECT_TRUE(end.startsWith(ellipsis) && QStringLiteral("Inspection reports").endsWith(end.mid(1)))
        << end.toStdString();
    EXPECT_LE(width(end), width(last) / 2);
    EXPECT_EQ(folderBoxText(QStringLiteral("/"), metrics, 1).isEmpty(), false);

    // In the picker, as wide as a handheld's window, the box is drawn with the
    // folder's last part readable.
    test::TempDir root;
    const fs::path deep = root / "a rather long folder name" / "and another one" / "Inspection reports";
    fs::create_directories(deep);
    withPicker([&](QFileDialog& picker) {
        picker.setDirectory(QString::fromStdString(deep.string()));
        auto* box = picker.findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(
            test::waitUntil([box] { return box->currentText().endsWith(QStringLiteral("Inspection reports")); }));
        QCoreApplication::processEvents();
        const QImage drawn = box->grab().toImage();
        // Too narrow for the whole path, it draws what it draws with one of the
        // path's ends as its text, each of them ending in the folder's own name.
        const QString whole = box->currentText();
        EXPECT_LT(box->width(), QFontMetrics(box->font()).horizontalAdvance(whole));
        EXPECT_GT(box->width(),
                  QFontMetrics(box->font()).horizontalAdvance(ellipsis + QStringLiteral("/Inspection reports")));
        QStringList ends;
        for (qsizetype slash = whole.indexOf(QLatin1Char('/'), 1); slash >= 0;
             slash = whole.indexOf(QLatin1Char('/'), slash + 1)) {
            ends.append(ellipsis + whole.mid(slash));
        }
        bool matched = false;
        for (const QString& text : ends) {
            box->setItemText(box->currentIndex(), text);
            matched = matched || box->grab().toImage() == drawn;
        }
        box->setItemText(box->currentIndex(), whole);
        EXPECT_TRUE(matched);
    });
}

// Every part of the picker is heard as it reads: "File name:", not "File &name:".
TEST_F(FilePickerTest, ThePickerIsHeardWithoutShortcutMarks) {
    withPicker([&](QFileDialog& picker) {
        bool fileName = false;
        for (auto* widget : picker.findChildren<QWidget*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
            if (face == nullptr) continue;
            const QString name = face->text(QAccessible::Name);
            EXPECT_FALSE(name.contains(QLatin1Char('&'))) << name.toStdString();
            fileName = fileName || (qobject_cast<QLabel*>(widget) != nullptr && name == QStringLiteral("File name:"));
        }
        EXPECT_TRUE(fileName);
    });
}

}  // namespace
}  // namespace pole::ui
