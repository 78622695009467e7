#include "Ui/FilePicker.h"

#include "Core/Files.h"
#include "Platform/AppFolders.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/FolderViewAccessibility.h"
#include "Ui/Icons.h"
#include "Ui/PlainLabel.h"
#include "Ui/Style.h"
#include "Ui/VirtualKeyboard.h"
#include "Ui/WindowFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoroTask>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace pole::ui {
namespace {

// The folder the last picker was left in with a file chosen; for this run of
// the program only.
QString& lastFolder() {
    static QString folder;
    return folder;
}

constexpr int kIconSide = 32;

QIcon pickerIcon(const char* name) {
    QIcon icon;
    try {
        const std::filesystem::path file = assetsDirectory() / "icons" / "picker" / name;
        for (int side : {kIconSide, 2 * kIconSide}) {
            if (std::optional<QPixmap> pixmap = loadIconPixmap(file, QSize(side, side))) {
                icon.addPixmap(*pixmap);
            }
        }
    } catch (const std::exception&) {
        // Without the assets folder the button keeps its tooltip and name.
    }
    return icon;
}

// Folders and files in the list with the program's own pictures, which render
// whatever icon theme the system has (or has not).
class PickerIcons : public QFileIconProvider {
public:
    PickerIcons() : folder_(pickerIcon("folder.svg")), file_(pickerIcon("file.svg")) {}

    QIcon icon(IconType type) const override { return type == File ? file_ : folder_; }
    QIcon icon(const QFileInfo& info) const override { return info.isDir() ? folder_ : file_; }

private:
    QIcon folder_;
    QIcon file_;
};

PickerIcons& pickerIcons() {
    static PickerIcons icons;
    return icons;
}

void touchSized(QWidget* control) {
    if (control == nullptr) return;
    control->setMinimumSize(std::max(control->minimumWidth(), kTouchMinimum),
                            std::max(control->minimumHeight(), kTouchMinimum));
}

// Asks before a file is replaced, in a dialog of the program's own inside the
// window; true to replace it.
bool confirmReplace(QWidget* owner, const QString& title, const QString& fileName) {
    ContentDialog question(owner);
    question.setTitle(title);
    question.setContent(plainLabel(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(fileName)));
    question.setPrimaryButtonText(QStringLiteral("Yes"));
    question.setCloseButtonText(QStringLiteral("No"));
    question.setDefaultButton(DialogButton::Close);
    return QCoro::waitFor(question.showAsync()) == DialogResult::Primary;
}

// Leaves out the files the program writes its outputs through (a backup or
// an export cut off half-way leaves one behind): never one to choose.
class WithoutTemporaries final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || !isTemporaryOutputName(files->fileName(index).toStdString());
    }
};

// The program's temporaries stay out of the picker's lists from the start, and
// the lists are read to a screen reader from the folder as it is at each
// question: the file system model loads a folder in its own thread and the
// filter re-maps its rows as they arrive, so an index kept from before (as the
// stock interfaces of item views keep them) may point at a mapping that is gone.
void keepTemporariesOut(QFileDialog& picker) {
    if (picker.proxyModel() == nullptr) picker.setProxyModel(new WithoutTemporaries(&picker));
    for (auto* view : picker.findChildren<QAbstractItemView*>()) {
        const QString name = view->objectName();
        if (name == QStringLiteral("listView") || name == QStringLiteral("treeView")) readAsFolderEntries(view);
    }
}

// The combo box's protected style option, which its painting starts from.
struct ComboBoxOption : QComboBox {
    static QStyleOptionComboBox of(const QComboBox& box) {
        QStyleOptionComboBox option;
        void (QComboBox::*init)(QStyleOptionComboBox*) const = &ComboBoxOption::initStyleOption;
        (box.*init)(&option);
        return option;
    }
};

// Draws the folder box with the end of the folder's path, which tells one
// folder from another, rather than its middle.
class FolderBoxPainter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (box == nullptr || event->type() != QEvent::Paint) return false;
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        QStyleOptionComboBox option = ComboBoxOption::of(*box);
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const int room = field.width() - (option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4);
        option.currentText = folderBoxText(option.currentText, option.fontMetrics, room);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

}  // namespace

QString folderBoxText(const QString& folder, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(folder) <= width) return folder;
    const QString ellipsis(QChar(0x2026));
    // As many of the last parts as fit, after an ellipsis.
    for (qsizetype slash = folder.indexOf(QLatin1Char('/'), 1); slash >= 0 && slash < folder.size() - 1;
         slash = folder.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString tail = ellipsis + folder.mid(slash);
        if (metrics.horizontalAdvance(tail) <= width) return tail;
    }
    // Not even the last part: its end.
    const QString last = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    return metrics.elidedText(last.isEmpty() ? folder : last, Qt::ElideLeft, width);
}

TouchFileDialog::TouchFileDialog(QWidget* owner, const QString& title) : QFileDialog(owner, title) {
    setOption(QFileDialog::DontUseNativeDialog);
    keepTemporariesOut(*this);
    // Asked below, in a dialog a finger can answer.
    setOption(QFileDialog::DontConfirmOverwrite);
    setIconProvider(&pickerIcons());
    setDirectory(filePickerStartFolder());
    setViewMode(QFileDialog::List);
    setAccessibleName(title);
}

TouchFileDialog::~TouchFileDialog() = default;

// Beside the tool buttons the folder box has room for an ellipsis at a
// handheld's width: it takes the whole width, with the buttons in a row below it.
void TouchFileDialog::giveFolderBoxTheWidth(QComboBox* folder) {
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* back = findChild<QWidget*>(QStringLiteral("backButton"));
    if (grid == nullptr || back == nullptr) return;
    QLayout* tools = nullptr;
    for (int i = 0; i < grid->count() && tools == nullptr; ++i) {
        QLayout* inner = grid->itemAt(i)->layout();
        if (inner != nullptr && inner->indexOf(back) >= 0) tools = inner;
    }
    if (tools == nullptr) return;
    grid->removeWidget(folder);
    grid->removeItem(tools);
    tools->setParent(nullptr);
    auto* column = new QVBoxLayout();
    column->addWidget(folder);
    column->addLayout(tools);
    grid->addLayout(column, 0, 0, 1, grid->columnCount());
}

// The dialog makes its parts only as it is first shown: they are fitted then.
void TouchFileDialog::adaptParts() {
    // One list fits the window's width; the places beside it do not. The
    // folder's box takes the room of its caption, which stays its name.
    if (auto* places = findChild<QWidget*>(QStringLiteral("sidebar"))) places->hide();
    if (auto* caption = findChild<QWidget*>(QStringLiteral("lookInLabel"))) caption->hide();
    if (auto* folder = findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        setAccessibleText(folder, QStringLiteral("Look in"));
        folder->installEventFilter(new FolderBoxPainter(folder));
        giveFolderBoxTheWidth(folder);
    }
    for (const char* mode : {"listModeButton", "detailModeButton"}) {
        if (auto* button = findChild<QToolButton*>(QString::fromLatin1(mode))) button->hide();
    }
    struct Tool {
        const char* object;
        const char* icon;
        const char* name;
    };
    for (const Tool& tool :
         {Tool{"backButton", "back.svg", "Back"}, Tool{"forwardButton", "forward.svg", "Forward"},
          Tool{"toParentButton", "up.svg", "Parent folder"}, Tool{"newFolderButton", "new-folder.svg", "New folder"}}) {
        auto* button = findChild<QToolButton*>(QString::fromLatin1(tool.object));
        if (button == nullptr) continue;
        button->setIcon(pickerIcon(tool.icon));
        button->setIconSize(QSize(kIconSide, kIconSide));
        button->setStyleSheet(QStringLiteral("QToolButton { padding: 4px; }"));
        setAccessibleText(button, QString::fromLatin1(tool.name));
        touchSized(button);
    }
    for (auto* box : findChildren<QComboBox*>()) touchSized(box);
    for (auto* edit : findChildren<QLineEdit*>()) touchSized(edit);
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : buttons->buttons()) {
            button->setMinimumSize(std::max(kTouchMinimum, 96), kTouchMinimum);
        }
    }
    for (auto* view : findChildren<QAbstractItemView*>()) {
        view->setIconSize(QSize(kIconSide, kIconSide));
    }
    if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
        // One column that scrolls down, rather than columns side by side.
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(false);
        list->setMinimumHeight(5 * kTouchMinimum);
    }

    // The name is typed on the window's own keyboard when it is switched on.
    VirtualKeyboard* windowKeyboard = VirtualKeyboard::inWindow(owningWindow(parentWidget()));
    if (windowKeyboard != nullptr && windowKeyboard->enabled()) {
        windowKeyboard->hide();
        std::filesystem::path dismissIcon;
        try {
            dismissIcon = assetsDirectory() / "keyboard-dismiss.svg";
        } catch (const std::exception&) {
            // The dismiss key then shows its glyph.
        }
        keyboard_ = std::make_unique<VirtualKeyboard>(dismissIcon);
        keyboard_->watch(this);
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            grid->addWidget(keyboard_->root(), grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
}

void TouchFileDialog::showEvent(QShowEvent* event) {
    if (!adapted_) {
        adapted_ = true;
        adaptParts();
    }
    QFileDialog::showEvent(event);
}

bool TouchFileDialog::event(QEvent* event) {
    const bool handled = QFileDialog::event(event);
    // The keyboard coming or going changes the height: the dialog stays inside its window.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        fitIntoOwningWindow(this, true, keyboard_ != nullptr && keyboard_->isShown());
    }
    return handled;
}

void TouchFileDialog::accept() {
    if (acceptMode() == QFileDialog::AcceptSave) {
        const QStringList chosen = selectedFiles();
        if (!chosen.isEmpty()) {
            const QFileInfo target(chosen.front());
            if (target.exists() && !target.isDir() && !confirmReplace(this, windowTitle(), target.fileName())) {
                return;
            }
        }
    }
    QFileDialog::accept();
}

std::unique_ptr<QFileDialog> makeFilePicker(QWidget* owner, const QString& title) {
    return std::make_unique<TouchFileDialog>(owner, title);
}

QString filePickerStartFolder() {
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) {
        return lastFolder();
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return documents;
    }
    return QDir::homePath();
}

std::optional<std::filesystem::path> runFilePicker(QFileDialog& picker) {
    picker.setOption(QFileDialog::DontUseNativeDialog);
    keepTemporariesOut(picker);
    // Its parts share the window's width rather than ask for more.
    if (QLayout* layout = picker.layout()) {
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    }
    picker.setMinimumSize(0, 0);
    fitAcrossOwningWindowWhenShown(&picker);
    if (picker.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = picker.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    lastFolder() = QFileInfo(chosen.front()).absolutePath();
    return std::filesystem::path(chosen.front().toStdString());
}

std::optional<std::filesystem::path> pickExistingFile(QWidget* owner, const QString& title, const QString& filter) {
    std::unique_ptr<QFileDialog> picker = makeFilePicker(owner, title);
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setNameFilter(filter);
    return runFilePicker(*picker);
}

}  // namespace pole::ui
