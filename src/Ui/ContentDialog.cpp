/*
 * Shows a dialog with up to three buttons and lets a coroutine await its result. showAsync stores
 * a shared DialogClosing in closing_ and opens the dialog; a button press or hide() goes to done,
 * which may first ask the closing handler, and then finish stores the result and wakes the caller.
 * open_ is true from showAsync until the closing goes through, and guards against closing twice. A
 * work notice is shown non-modal, with an InputShield on the owner's window doing the blocking
 * instead. Size changes go through refit, which gathers them into one fit.
 */
#include "Ui/ContentDialog.h"

#include "Ui/Accessibility.h"
#include "Ui/Caption.h"
#include "Ui/Style.h"
#include "Ui/WindowFit.h"

#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace pole::ui {

// What the one caller of showAsync awaits: the dialog's closing, with its
// result. It lives apart from the dialog, in the caller's hands, so that a
// dialog deleted while shown still releases its caller.
class DialogClosing : public QObject {
    Q_OBJECT

public:
    // Empty until finish sets it. showAsync looks here before it awaits, since a signal sent
    // before anyone listens is lost.
    std::optional<DialogResult> result;

signals:
    void closed();
};

// Keeps from the window under a work notice what a modal dialog keeps from
// the windows it blocks: pointer, wheel, touch, pen, keys, text input, drops
// and context menus. The window's close request passes. A window activated
// all the same hands the focus back to the notice.
class InputShield : public QObject {
public:
    InputShield(QWindow* window, ContentDialog* notice) : window_(window), notice_(notice) {
        // The filter sits on the native window, where input arrives before Qt passes it on to the
        // widgets inside, so they need no filters of their own.
        window->installEventFilter(this);
    }
    ~InputShield() override {
        // The window may have been destroyed first; the QPointer is null then.
        if (window_ != nullptr) window_->removeEventFilter(this);
    }
    InputShield(const InputShield&) = delete;
    InputShield& operator=(const InputShield&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Enter:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
            case QEvent::NativeGesture:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::InputMethod:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            case QEvent::FocusIn:
                // Queued, so that the focus change under way ends before the notice is activated.
                // The notice may close or be deleted in between, hence the copied QPointer and the
                // check. The event itself still goes on to the window.
                QMetaObject::invokeMethod(
                    notice_.data(),
                    [notice = notice_] {
                        if (notice != nullptr && notice->isOpen()) notice->activateWindow();
                    },
                    Qt::QueuedConnection);
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWindow> window_;
    QPointer<ContentDialog> notice_;
};

namespace {

// Made without a parent: the dialog takes it in once it has a text.
QPushButton* makeButton() {
    auto* button = new QPushButton();
    button->setMinimumHeight(kTouchMinimum);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

ContentDialog::ContentDialog(QWidget* parent) : QDialog(parent) {
    useAccessibleInterfaces();
    // With a parent only its window and those above it are blocked, without one the whole program.
    // setModal keeps this choice, because it picks a modality itself only when none is set.
    setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    body_ = new QVBoxLayout();
    body_->setContentsMargins(24, 24, 24, 24);
    body_->setSpacing(16);
    // The margins belong to the body, not to the outer layout, so a keyboard added under the body
    // later runs the full width.
    outer->addLayout(body_, 1);

    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    title_->setVisible(false);
    body_->addWidget(title_);

    contentHost_ = new QVBoxLayout();
    contentHost_->setContentsMargins(0, 0, 0, 0);
    body_->addLayout(contentHost_, 1);

    buttonRow_ = new QHBoxLayout();
    buttonRow_->setSpacing(8);
    primary_ = makeButton();
    secondary_ = makeButton();
    close_ = makeButton();
    body_->addLayout(buttonRow_);

    connect(primary_, &QPushButton::clicked, this, [this] { press(DialogButton::Primary); });
    connect(secondary_, &QPushButton::clicked, this, [this] { press(DialogButton::Secondary); });
    connect(close_, &QPushButton::clicked, this, [this] { press(DialogButton::Close); });
}

ContentDialog::~ContentDialog() {
    // An awaiting caller is released rather than left waiting forever.
    if (open_) {
        // The closing handler isn't asked here: a dialog being destroyed can't be held open.
        open_ = false;
        finish(DialogResult::None);
    }
    // A button without text has no parent, so Qt's deletion of children would miss it. The others
    // are left to their parent.
    for (QPushButton* button : {primary_, secondary_, close_}) {
        if (button->parent() == nullptr) {
            delete button;
        }
    }
}

void ContentDialog::setTitle(const QString& title) {
    title_->setText(title);
    // A title area takes the place of this label, but the window title and accessible name follow
    // the text either way.
    title_->setVisible(!title.isEmpty() && titleArea_ == nullptr);
    setWindowTitle(title);
    setAccessibleName(title);
}

QString ContentDialog::title() const { return title_->text(); }

void ContentDialog::setTitleArea(QWidget* area) {
    delete titleArea_.data();
    titleArea_ = area;
    title_->setVisible(area == nullptr && !title_->text().isEmpty());
    if (area != nullptr) {
        body_->insertWidget(0, area);
    }
}

void ContentDialog::setContent(QWidget* content) {
    // The dialog owns its content and deletes what is replaced; setting the same widget again
    // keeps it. To get content back alive, call takeContent first.
    if (content_ != nullptr && content_ != content) {
        delete content_.data();
    }
    content_ = content;
    if (content != nullptr) {
        contentHost_->addWidget(content);
    }
}

void ContentDialog::setKeyboardArea(QWidget* keyboard) {
    if (keyboardArea_ != nullptr && keyboardArea_ != keyboard) {
        delete keyboardArea_.data();
    }
    keyboardArea_ = keyboard;
    if (keyboard != nullptr) {
        // The cast holds because the constructor installs a QVBoxLayout as the dialog's own
        // layout.
        static_cast<QVBoxLayout*>(layout())->addWidget(keyboard);
    }
    refit();
}

QWidget* ContentDialog::takeContent() {
    QWidget* content = content_;
    if (content != nullptr) {
        contentHost_->removeWidget(content);
        // Without a parent the widget belongs to the caller, who must place it or delete it.
        content->setParent(nullptr);
    }
    content_ = nullptr;
    return content;
}

ContentDialog* ContentDialog::openWorkNotice(const QWidget* window) {
    if (window == nullptr) return nullptr;
    // Only dialogs whose parent is the window itself are looked at; one opened from a widget
    // deeper inside isn't found.
    for (ContentDialog* dialog : window->findChildren<ContentDialog*>(Qt::FindDirectChildrenOnly)) {
        if (dialog->open_ && dialog->workNotice_) return dialog;
    }
    return nullptr;
}

void ContentDialog::showAlert(const QString& text) {
    // Made at the first alert and reused, so a later alert replaces the text of the one before.
    if (alert_ == nullptr) {
        alert_ = new QLabel(this);
        alert_->setTextFormat(Qt::PlainText);
        alert_->setWordWrap(true);
        alert_->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
        setAccessibleRole(alert_, QAccessible::AlertMessage);
        // Over the buttons, the dialog's last row.
        body_->insertWidget(body_->count() - 1, alert_);
    }
    alert_->setText(text);
    alert_->setAccessibleName(text);
    alert_->show();
    announce(alert_);
}

void ContentDialog::setButtonText(QPushButton* button, const QString& text) {
    button->setText(captionText(text));
    setAccessibleText(button, text);
    // An empty text takes the button out of the dialog altogether, so that the rest share the
    // row's full width.
    if (text.isEmpty()) {
        if (button->parent() != nullptr) {
            buttonRow_->removeWidget(button);
            button->setParent(nullptr);
        }
        return;
    }
    if (button->parent() == nullptr) {
        // In the row's order: primary, secondary, close.
        int index = 0;
        for (QPushButton* before : {primary_, secondary_, close_}) {
            if (before == button) {
                break;
            }
            // Only buttons in the row count. With primary and close shown, secondary gets index 1
            // and lands between them.
            if (before->parent() != nullptr) {
                ++index;
            }
        }
        buttonRow_->insertWidget(index, button);
        button->show();
    }
}

void ContentDialog::setPrimaryButtonText(const QString& text) { setButtonText(primary_, text); }

void ContentDialog::setSecondaryButtonText(const QString& text) { setButtonText(secondary_, text); }

void ContentDialog::setCloseButtonText(const QString& text) { setButtonText(close_, text); }

void ContentDialog::setPrimaryButtonEnabled(bool enabled) { primary_->setEnabled(enabled); }

void ContentDialog::setSecondaryButtonEnabled(bool enabled) { secondary_->setEnabled(enabled); }

void ContentDialog::setDefaultButton(DialogButton button) {
    default_ = button;
    updateButtons();
}

void ContentDialog::updateButtons() {
    const std::pair<QPushButton*, DialogButton> all[] = {
        {primary_, DialogButton::Primary}, {secondary_, DialogButton::Secondary}, {close_, DialogButton::Close}};
    // All three are set each time, so the former default loses its accent. A button not in the row
    // is styled too and has the right look once it gets a text. DialogButton::None leaves all of
    // them plain.
    for (const auto& [button, kind] : all) {
        const bool isDefault = kind == default_;
        button->setDefault(isDefault);
        button->setStyleSheet(isDefault ? accentButtonStyleSheet() : QString());
    }
}

void ContentDialog::press(DialogButton button) {
    bool cancel = false;
    switch (button) {
        case DialogButton::Primary:
            if (open_) {
                done(static_cast<int>(DialogResult::Primary));
            }
            break;
        case DialogButton::Secondary:
            // The handler may set cancel to keep the dialog open. It may also close the dialog
            // itself, so open_ is tested after it has run.
            if (secondaryHandler_) {
                secondaryHandler_(cancel);
            }
            if (!cancel && open_) {
                done(static_cast<int>(DialogResult::Secondary));
            }
            break;
        case DialogButton::Close:
            if (closeHandler_) {
                closeHandler_(cancel);
            }
            if (!cancel && open_) {
                // The close button gives None, the same result as hide().
                done(static_cast<int>(DialogResult::None));
            }
            break;
        case DialogButton::None:
            break;
    }
}

void ContentDialog::hide() {
    // An open dialog closes through done, so that the awaiting caller is released and the closing
    // handler has its say.
    if (open_) {
        done(static_cast<int>(DialogResult::None));
    } else {
        QDialog::hide();
    }
}

void ContentDialog::done(int result) {
    // With a closing handler the first request is only held: the dialog stays open until the
    // handler calls the function it is given. Requests made meanwhile are dropped, so if Primary
    // is held and Close is then pressed, the result is still Primary.
    if (open_ && closingHandler_ && !closingReleased_) {
        if (closingHeld_) return;
        // Set before the handler runs, so that a release called from inside it already works.
        closingHeld_ = true;
        const QPointer<ContentDialog> self(this);
        closingHandler_([self, result] {
            if (self == nullptr || !self->closingHeld_) return;
            self->closingHeld_ = false;
            // Lets the nested done past the block above. It is cleared afterwards, so the next
            // showing asks the handler again.
            self->closingReleased_ = true;
            self->done(result);
            self->closingReleased_ = false;
        });
        return;
    }
    const bool wasOpen = open_;
    // Cleared before QDialog::done, whose signals may run code that tries to close the dialog
    // again.
    open_ = false;
    dialogResult_ = result == static_cast<int>(DialogResult::Primary)     ? DialogResult::Primary
                    : result == static_cast<int>(DialogResult::Secondary) ? DialogResult::Secondary
                                                                          : DialogResult::None;
    QDialog::done(result);
    // The window underneath takes input again before the awaiting caller goes on.
    shield_.reset();
    if (wasOpen) {
        finish(dialogResult_);
    }
}

void ContentDialog::finish(DialogResult result) {
    // Moving the pointer out makes a second finish do nothing. The local copy keeps the object
    // alive while it signals, even if the resumed caller lets go of its own.
    std::shared_ptr<DialogClosing> closing = std::move(closing_);
    if (closing == nullptr) {
        return;
    }
    closing->result = result;
    // The awaiting caller goes on from the event loop, after the dialog has closed.
    emit closing->closed();
}

bool ContentDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Content that grows or shrinks while shown keeps the dialog inside its window.
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        refit();
    }
    return handled;
}

void ContentDialog::showEvent(QShowEvent* event) {
    const bool full = keyboardArea_ != nullptr;
    // refit acts only on a later turn of the event loop, so this first fit is done at once.
    fitIntoOwningWindow(this, full, full);
    QDialog::showEvent(event);
    // Once laid out and framed, once more.
    refit();
}

void ContentDialog::refit() {
    if (refitPending_) {
        return;
    }
    // Many layout requests in one turn lead to a single fit. The flag is cleared before fitting,
    // so that a request the fit itself causes can start another.
    refitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refitPending_ = false;
        if (isVisible()) {
            const bool full = keyboardArea_ != nullptr;
            fitIntoOwningWindow(this, full, full);
        }
    });
}

QCoro::Task<DialogResult> ContentDialog::showAsync() {
    auto closing = std::make_shared<DialogClosing>();
    // Releases a caller still waiting from an earlier showing. It must come before closing_ is
    // replaced, or it would end the new wait at once.
    finish(DialogResult::None);
    closing_ = closing;
    dialogResult_ = DialogResult::None;
    open_ = true;
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (workNotice_ && owner != nullptr && owner->windowHandle() != nullptr) {
        // A modal dialog would also stop the window's close request, which has to pass. The filter
        // needs the owner's native window, so without one the notice opens as an ordinary modal
        // dialog.
        setWindowModality(Qt::NonModal);
        show();
        shield_ = std::make_unique<InputShield>(owner->windowHandle(), this);
    } else {
        // Unlike exec, open returns at once and leaves the waiting to the coroutine.
        open();
    }
    // The dialog may already have closed while being shown. From here on only the local closing is
    // used, never a member, as the dialog may be deleted during the wait.
    if (!closing->result) {
        co_await qCoro(closing.get(), &DialogClosing::closed);
    }
    co_return closing->result.value_or(DialogResult::None);
}

}  // namespace pole::ui

#include "ContentDialog.moc"
