#include "Ui/VirtualKeyboard.h"

#include "Ui/Accessibility.h"
#include "Ui/DragScroll.h"
#include "Ui/GraphicButton.h"
#include "Ui/Icons.h"
#include "Ui/MultiLineBox.h"
#include "Ui/Style.h"
#include "Ui/TextSplice.h"

#include <QApplication>
#include <QEvent>
#include <QEventPoint>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointerEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariant>

#include <algorithm>

namespace pole::ui {
namespace {

// The property of a keyboard's root that leads back to the keyboard.
constexpr const char* kKeyboardProperty = "orlanticVirtualKeyboard";

constexpr int kRowOneFirst = 0;
constexpr int kRowTwoFirst = 10;
constexpr int kShiftKey = 19;
constexpr int kRowThreeFirst = 20;
constexpr int kBackspaceKey = 27;
constexpr int kModeKey = 28;

constexpr int kKeyHeight = 44;
constexpr int kKeyMarginX = 2;
constexpr int kKeyMarginY = 3;

const QString kRowOneUpper = QStringLiteral("QWERTYUIOP");
const QString kRowOneLower = QStringLiteral("qwertyuiop");
const QString kRowOneSymbols = QStringLiteral("1234567890");
const QString kRowTwoUpper = QStringLiteral("ASDFGHJKL");
const QString kRowTwoLower = QStringLiteral("asdfghjkl");
const QString kRowTwoSymbols = QStringLiteral("-+\"'?/@#%");
const QString kRowThreeUpper = QStringLiteral("ZXCVBNM");
const QString kRowThreeLower = QStringLiteral("zxcvbnm");
const QString kRowThreeSymbols = QString::fromUtf16(u"&\u2126()<>\u00BA");

const QString kShiftCaption = QString::fromUtf16(u"\u2191");
const QString kBackspaceCaption = QString::fromUtf16(u"\u2190");
const QString kDismissGlyph = QString::fromUtf16(u"\u2297");

QString keyStyle(int fontSize) {
    return fixedButtonStyleSheet(
        colour::keyFace, colour::keyText,
        QStringLiteral("border: none; border-top-left-radius: 5px; border-top-right-radius: 0px;"
                       " border-bottom-left-radius: 0px; border-bottom-right-radius: 0px;"
                       " margin: %1px %2px; padding: 0px; font-size: %3px;")
            .arg(kKeyMarginY)
            .arg(kKeyMarginX)
            .arg(fontSize));
}

bool isTextBox(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

bool isReadOnly(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return line->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return plain->isReadOnly();
    }
    return true;
}

void bringIntoView(QWidget* box) {
    for (QWidget* parent = box->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            area->ensureWidgetVisible(box);
            return;
        }
        if (parent->isWindow()) {
            return;
        }
    }
}

}  // namespace

VirtualKeyboard* VirtualKeyboard::inWindow(const QWidget* window) {
    if (window == nullptr) return nullptr;
    for (QFrame* frame : window->findChildren<QFrame*>(QStringLiteral("virtualKeyboard"))) {
        if (auto* keyboard = qobject_cast<VirtualKeyboard*>(frame->property(kKeyboardProperty).value<QObject*>())) {
            return keyboard;
        }
    }
    return nullptr;
}

VirtualKeyboard::VirtualKeyboard(const std::filesystem::path& dismissIcon) {
    root_ = new QFrame();
    root_->setObjectName(QStringLiteral("virtualKeyboard"));
    root_->setProperty(kKeyboardProperty, QVariant::fromValue<QObject*>(this));
    root_->setAttribute(Qt::WA_StyledBackground);
    root_->setStyleSheet(
        QStringLiteral("QFrame#virtualKeyboard { background-color: %1; }").arg(cssColour(colour::keyboardBackground)));
    root_->setContentsMargins(3, 5, 3, 6);
    root_->setAccessibleName(QStringLiteral("On-screen keyboard"));
    root_->setVisible(false);
    auto* rows = new QVBoxLayout(root_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    QGridLayout* first = row(rows);
    for (int i = 0; i < 10; ++i) {
        keys_[kRowOneFirst + i] = keyButton(first, 2 * i, 2);
    }
    QGridLayout* second = row(rows);
    for (int j = 0; j < 9; ++j) {
        keys_[kRowTwoFirst + j] = keyButton(second, 2 * j + 1, 2);
    }
    QGridLayout* third = row(rows);
    keys_[kShiftKey] = keyButton(third, 0, 3);
    for (int k = 1; k <= 7; ++k) {
        keys_[kRowThreeFirst + k - 1] = keyButton(third, 2 * k + 1, 2);
    }
    keys_[kBackspaceKey] = keyButton(third, 17, 3);
    QGridLayout* fourth = row(rows);
    keys_[kModeKey] = keyButton(fourth, 0, 4);
    QPushButton* space = keyButton(fourth, 4, 12);
    QPushButton* dismiss = keyButton(fourth, 16, 4);

    auto characterKey = [this](int index) {
        return [this, index] { insertText(keys_[index]->property("caption").toString(), false); };
    };
    for (int i = kRowOneFirst; i < kShiftKey; ++i) {
        QObject::connect(keys_[i], &QPushButton::clicked, root_, characterKey(i));
    }
    for (int i = kRowThreeFirst; i < kBackspaceKey; ++i) {
        QObject::connect(keys_[i], &QPushButton::clicked, root_, characterKey(i));
    }
    QObject::connect(keys_[kShiftKey], &QPushButton::clicked, root_, [this] {
        shift_ = !shift_;
        refreshKeys();
    });
    QObject::connect(keys_[kBackspaceKey], &QPushButton::clicked, root_, [this] { insertText(QString(), true); });
    QObject::connect(keys_[kModeKey], &QPushButton::clicked, root_, [this] {
        symbols_ = !symbols_;
        refreshKeys();
    });

    setAutomationName(space, QStringLiteral("SPACE"));
    space->setStyleSheet(keyStyle(14));
    QObject::connect(space, &QPushButton::clicked, root_, [this] { insertText(QStringLiteral(" "), false); });

    const std::filesystem::path iconPath = std::filesystem::absolute(dismissIcon);
    if (auto icon = loadIconPixmap(iconPath, QSize(22, 22), root_->devicePixelRatioF())) {
        dismiss->setIcon(QIcon(*icon));
        dismiss->setIconSize(QSize(22, 22));
    } else {
        dismiss->setText(kDismissGlyph);
        dismiss->setStyleSheet(keyStyle(22));
    }
    setAccessibleText(dismiss, QStringLiteral("Dismiss keyboard"));
    QObject::connect(dismiss, &QPushButton::clicked, root_, [this] { hide(); });

    refreshKeys();
}

VirtualKeyboard::~VirtualKeyboard() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    delete root_.data();
}

QFrame* VirtualKeyboard::root() const { return root_; }

QGridLayout* VirtualKeyboard::row(QVBoxLayout* rows) {
    auto* rowWidget = new QWidget(root_);
    auto* grid = new QGridLayout(rowWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    for (int column = 0; column < 20; ++column) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, 0);
    }
    rows->addWidget(rowWidget);
    return grid;
}

QPushButton* VirtualKeyboard::keyButton(QGridLayout* row, int column, int span) {
    auto* key = new QPushButton(row->parentWidget());
    key->setMinimumWidth(0);
    key->setFixedHeight(kKeyHeight + 2 * kKeyMarginY);
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Keys never take the focus away from the box being typed into.
    key->setFocusPolicy(Qt::NoFocus);
    key->setAutoDefault(false);
    key->setStyleSheet(keyStyle(18));
    row->addWidget(key, 0, column, 1, span);
    return key;
}

void VirtualKeyboard::refreshKeys() {
    const QString& rowOne = symbols_ ? kRowOneSymbols : (shift_ ? kRowOneUpper : kRowOneLower);
    const QString& rowTwo = symbols_ ? kRowTwoSymbols : (shift_ ? kRowTwoUpper : kRowTwoLower);
    const QString& rowThree = symbols_ ? kRowThreeSymbols : (shift_ ? kRowThreeUpper : kRowThreeLower);

    auto caption = [this](int index, const QString& text) {
        keys_[index]->setProperty("caption", text);
        setAutomationName(keys_[index], text);
    };
    for (int i = 0; i < 10; ++i) {
        caption(kRowOneFirst + i, rowOne.mid(i, 1));
    }
    for (int i = 0; i < 9; ++i) {
        caption(kRowTwoFirst + i, rowTwo.mid(i, 1));
    }
    for (int i = 0; i < 7; ++i) {
        caption(kRowThreeFirst + i, rowThree.mid(i, 1));
    }
    caption(kShiftKey, symbols_ ? QString() : kShiftCaption);
    keys_[kShiftKey]->setEnabled(!symbols_);
    caption(kBackspaceKey, kBackspaceCaption);
    caption(kModeKey, symbols_ ? QStringLiteral("ABC") : QStringLiteral("123"));
    setAccessibleText(keys_[kShiftKey], QStringLiteral("Shift"));
    setAccessibleText(keys_[kBackspaceKey], QStringLiteral("Backspace"));
}

void VirtualKeyboard::watch(QWidget* container) {
    if (container == nullptr) {
        return;
    }
    if (watched_.isEmpty() && qApp != nullptr) {
        qApp->installEventFilter(this);
        // A press in a page that scrolls by dragging counts once it proves a tap.
        whenStrokeTaken(this, [this](QWidget* pressed) {
            if (isWatched(pressed)) activate(pressed, true);
        });
    }
    watched_.append(QPointer<QWidget>(container));
}

bool VirtualKeyboard::isWatched(QWidget* widget) const {
    for (const QPointer<QWidget>& container : watched_) {
        if (container != nullptr && (container == widget || container->isAncestorOf(widget))) {
            return true;
        }
    }
    return false;
}

bool VirtualKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::MouseButtonPress && type != QEvent::TouchBegin) {
        return false;
    }
    if (!watched->isWidgetType() || !isWatched(static_cast<QWidget*>(watched))) {
        return false;
    }
    if (type != QEvent::FocusIn) {
        // A press that its widget ignores travels on to the parents; only the
        // widget where it arose counts.
        const auto* press = static_cast<const QPointerEvent*>(event);
        const QPointF where = press->points().isEmpty() ? QPointF() : press->points().first().globalPosition();
        if (press->timestamp() == lastPressTime_ && where == lastPressPosition_) {
            return false;
        }
        lastPressTime_ = press->timestamp();
        lastPressPosition_ = where;
        // It may yet be a drag of the page, which leaves the keyboard as it is.
        if (type == QEvent::MouseButtonPress &&
            pressWaitsForStroke(static_cast<QWidget*>(watched), static_cast<const QMouseEvent*>(event))) {
            return false;
        }
    }
    activate(static_cast<QWidget*>(watched), type != QEvent::FocusIn);
    return false;
}

bool VirtualKeyboard::isShown() const { return root_ != nullptr && !root_->isHidden(); }

void VirtualKeyboard::activate(QWidget* element, bool fromPointer) {
    for (QWidget* widget = element; widget != nullptr; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (widget == root_) {
            return;
        }
        if (!isTextBox(widget)) {
            continue;
        }
        if (!enabled_ || isReadOnly(widget) || !widget->isEnabled()) {
            hide();
            return;
        }
        if (fromPointer || !isShown() || target_ != widget) {
            shift_ = true;
            symbols_ = false;
            refreshKeys();
        }
        target_ = widget;
        if (root_ != nullptr) {
            root_->setVisible(true);
        }
        notifyVisibility();
        bringIntoView(widget);
        return;
    }
    hide();
}

void VirtualKeyboard::hide() {
    target_ = nullptr;
    if (root_ != nullptr) {
        root_->setVisible(false);
    }
    notifyVisibility();
}

void VirtualKeyboard::notifyVisibility() {
    if (visibilityChanged_) {
        visibilityChanged_();
    }
}

void VirtualKeyboard::insertText(const QString& text, bool backspace) {
    QWidget* box = target_;
    if (box == nullptr || !isTextBox(box) || isReadOnly(box) || !box->isEnabled()) {
        return;
    }

    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        const bool selected = line->hasSelectedText();
        const int start = selected ? line->selectionStart() : line->cursorPosition();
        const int length = selected ? line->selectionLength() : 0;
        const SpliceResult edit = spliceText(line->text(), start, length, text, backspace, line->maxLength());
        bool accepted = true;
        if (const QValidator* validator = line->validator()) {
            QString probe = edit.text;
            int position = edit.caret;
            accepted = validator->validate(probe, position) != QValidator::Invalid;
        }
        if (accepted) {
            line->setText(edit.text);
        }
        line->setCursorPosition(std::min(edit.caret, static_cast<int>(line->text().size())));
        line->setFocus(Qt::OtherFocusReason);
        return;
    }

    auto* plain = qobject_cast<QPlainTextEdit*>(box);
    QTextCursor cursor = plain->textCursor();
    const int start = cursor.selectionStart();
    const int length = cursor.selectionEnd() - cursor.selectionStart();
    const auto* bounded = qobject_cast<const MultiLineBox*>(plain);
    const int maxLength = bounded != nullptr ? bounded->maxLength() : 0;
    const SpliceResult edit = spliceText(plain->toPlainText(), start, length, text, backspace, maxLength);
    plain->setPlainText(edit.text);
    const int written = static_cast<int>(plain->toPlainText().size());
    QTextCursor caret = plain->textCursor();
    caret.setPosition(std::min(edit.caret, written));
    plain->setTextCursor(caret);
    plain->setFocus(Qt::OtherFocusReason);
}

}  // namespace pole::ui
