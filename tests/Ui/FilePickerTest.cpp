#include "Core/Guid.h"
#include "Ui/Accessibility.h"
#include "Ui/FilePicker.h"
#include "UiTestApplication.h"
#include "support/TempDir.h"
#include "support/Wait.h"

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
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;

// What Qt says about item indexes while a test runs: a complaint about an
// invalid index means an accessible interface asked for a cell that is not
// there (or no longer is).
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
             lower.contains(QStringLiteral("fix my children")))) {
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
        // As when a screen reader is attached: views report their changes to accessibility.
        QAccessible::setActive(true);
        useAccessibleInterfaces();
        owner.resize(390, 844);
        owner.show();
    }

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

// While it lives, a view's announcement of a change to its rows is answered
// as a screen reader answers it: by reading the view at once, in the middle
// of the model's change.
class ReadOnEveryChange {
public:
    ReadOnEveryChange(std::vector<QAbstractItemView*> views, std::set<std::string>& heard)
        : views_(std::move(views)), heard_(heard) {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&ReadOnEveryChange::update);
    }
    ~ReadOnEveryChange() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    ReadOnEveryChange(const ReadOnEveryChange&) = delete;
    ReadOnEveryChange& operator=(const ReadOnEveryChange&) = delete;

private:
    static ReadOnEveryChange*& current() {
        static ReadOnEveryChange* instance = nullptr;
        return instance;
    }

    static void update(QAccessibleEvent* event) {
        ReadOnEveryChange* self = current();
        if (self == nullptr || self->reading_) return;
        const auto found = std::find(self->views_.begin(), self->views_.end(), event->object());
        if (found == self->views_.end()) return;
        self->reading_ = true;
        walkView(*found, self->heard_);
        self->reading_ = false;
    }

    std::vector<QAbstractItemView*> views_;
    std::set<std::string>& heard_;
    QAccessible::UpdateHandler previous_ = nullptr;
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
