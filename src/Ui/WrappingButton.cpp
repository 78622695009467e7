/*
 * Builds a push button from a layout, a plate and a wrapping label, and presents it to assistive
 * technology as one control. The first button installs a factory through which Qt obtains the
 * accessible interface; that interface reads caption, menu and state from the button at each call,
 * so it holds no copy that could go stale. Size queries go to the layout and are raised to the
 * button's minimum height, and a caption change makes the parent layout ask again.
 */
#include "Ui/WrappingButton.h"

#include "Ui/Style.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace pole::ui {
namespace {

// The button with its caption as value and read-only text; the plate and the
// caption label inside it are drawing, not controls of their own.
class CaptionButtonInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CaptionButtonInterface(WrappingButton* button) : QAccessibleWidget(button) {}

    // Qt reaches the text functions through this cast. The static_cast matters: the second base
    // lies at a different address, and a void pointer carries no type to correct that later.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::Role role() const override {
        // The menu is looked up at each call, so one attached after construction changes the role
        // as well.
        return button()->menu() != nullptr ? QAccessible::ComboBox : QAccessible::Button;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.hasPopup = button()->menu() != nullptr;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        // An accessible name set on the button wins over the caption as name; the value is the
        // caption in either case.
        if (kind == QAccessible::Value || (kind == QAccessible::Name && button()->accessibleName().isEmpty())) {
            return button()->caption();
        }
        return QAccessibleWidget::text(kind);
    }

    // The base class would list the plate as a child and make the caption reachable a second time.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override {
        // A disabled button offers no press or menu action; the base class's own actions are still
        // appended.
        QStringList names;
        if (button()->isEnabled()) {
            names << (button()->menu() != nullptr ? showMenuAction() : pressAction());
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        // A caller may act without asking for the action names, or on names read before the button
        // was disabled, so this is tested again.
        if (!button()->isEnabled()) {
            return;
        }
        if (action == showMenuAction() || (action == pressAction() && button()->menu() != nullptr)) {
            // The menu runs a loop of its own: the caller is answered first.
            QMetaObject::invokeMethod(button(), &QPushButton::showMenu, Qt::QueuedConnection);
        } else if (action == pressAction()) {
            // The clicked signal follows from a timer, so the caller does not wait for the slots
            // connected to it.
            button()->animateClick();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // The caption as read-only text.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive: for the caption "Open", 1 and 3 give "pe".
    QString text(int start, int end) const override { return button()->caption().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(button()->caption().size()); }
    // The empty rectangle, and the -1 below, report that positions of single characters are not
    // available.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    // The cast holds because the constructor accepts nothing but a WrappingButton.
    WrappingButton* button() const { return static_cast<WrappingButton*>(widget()); }
};

QAccessibleInterface* captionButtonInterface(const QString& className, QObject* object) {
    // Qt asks with the object's class name and then with those of its base classes, so a subclass
    // arrives here too. A null answer lets Qt go on looking elsewhere.
    if (className == QLatin1String(WrappingButton::staticMetaObject.className())) {
        if (auto* button = qobject_cast<WrappingButton*>(object)) {
            return new CaptionButtonInterface(button);
        }
    }
    return nullptr;
}

}  // namespace

WrappingButton::WrappingButton(const QString& caption, QMargins padding, QWidget* parent) : QPushButton(parent) {
    // A local static runs its initialiser once, with the first button built in the process.
    static const bool installed = [] {
        QAccessible::installFactory(captionButtonInterface);
        return true;
    }();
    (void)installed;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Plate and label start without a parent; adding them to the layouts makes the plate a child
    // of the button and the label a child of the plate, which then own them.
    plate_ = new QFrame();
    plate_->setObjectName(QStringLiteral("plate"));
    // Mouse events over the plate and its label go to the button, which handles hover and press.
    plate_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inner = new QVBoxLayout(plate_);
    inner->setContentsMargins(padding);
    caption_ = new QLabel();
    // Characters such as < appear as typed instead of being read as markup.
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignCenter);
    inner->addWidget(caption_);
    outer->addWidget(plate_);
    // Comes last because it writes to the label created above.
    setCaption(caption);
}

void WrappingButton::setCaption(const QString& caption) {
    caption_->setText(caption);
    // A new caption may wrap to another number of lines, so the parent layout has to ask for the
    // size again.
    updateGeometry();
    if (menu() != nullptr) {
        // A drop-down's value is its caption.
        QAccessibleValueChangeEvent changed(this, caption);
        QAccessible::updateAccessibility(&changed);
    }
}

QString WrappingButton::caption() const { return caption_->text(); }

void WrappingButton::setColours(const QColor& background, const QColor& foreground) {
    setStyleSheet(fixedButtonStyleSheet(background, foreground, QStringLiteral("border: none; padding: 0px;")));
    // The id selector limits the fill to the plate, so the rule does not pass down to the label.
    plate_->setStyleSheet(QStringLiteral("#plate { background-color: %1; }").arg(cssColour(background)));
    caption_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: transparent; }").arg(cssColour(foreground)));
}

QSize WrappingButton::sizeHint() const {
    // The layout is asked because QPushButton would measure its own text, which is not set here.
    const QSize content = layout()->sizeHint();
    return {content.width(), std::max(content.height(), minimumHeight())};
}

QSize WrappingButton::minimumSizeHint() const {
    // A minimum width of 0 lets a parent layout narrow the button below its caption's width, which
    // wrapping then absorbs.
    return {0, std::max(layout()->minimumSize().height(), minimumHeight())};
}

// Without this a parent layout would not call heightForWidth and would use the size hint's height.
bool WrappingButton::hasHeightForWidth() const { return true; }

int WrappingButton::heightForWidth(int width) const {
    return std::max(layout()->totalHeightForWidth(width), minimumHeight());
}

}  // namespace pole::ui
