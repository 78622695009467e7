#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QEvent;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QShowEvent;
class QVBoxLayout;

namespace pole::ui {

class DialogClosing;
class InputShield;

enum class DialogResult { None = 0, Primary = 1, Secondary = 2 };
enum class DialogButton { None, Primary, Secondary, Close };

// A modal dialog with a title, one content widget and up to three buttons
// (primary, secondary, close; a button without text is not part of the dialog
// at all), or a notice of work under way (setWorkNotice). Awaiting showAsync
// gives the button that closed it: Primary, Secondary, or None for the close
// button, Escape, closing the window or hide() from a handler of its own.
// Shown, it lies inside the window that owns it: at most that window's width,
// as high as its wrapped content needs, centred; with a keyboard area, as wide
// as that window and at its bottom.
class ContentDialog : public QDialog {
    Q_OBJECT

public:
    explicit ContentDialog(QWidget* parent = nullptr);
    ~ContentDialog() override;

    void setTitle(const QString& title);
    QString title() const;
    // Shows the widget in the title's place (the dialog takes ownership); the
    // title text stays the dialog's name.
    void setTitleArea(QWidget* area);

    // The dialog takes ownership; an earlier content is deleted.
    void setContent(QWidget* content);
    // Shows the widget (an on-screen keyboard) under everything else, edge to
    // edge; the dialog then takes its window's whole width, so that the keys are
    // as large as under the window itself. The dialog takes ownership.
    void setKeyboardArea(QWidget* keyboard);
    QWidget* content() const { return content_; }
    // Hands the content back to the caller (no parent) and leaves the dialog empty.
    QWidget* takeContent();

    void setPrimaryButtonText(const QString& text);
    void setSecondaryButtonText(const QString& text);
    void setCloseButtonText(const QString& text);
    void setPrimaryButtonEnabled(bool enabled);
    void setSecondaryButtonEnabled(bool enabled);
    // The default button answers Return and has the accent look.
    void setDefaultButton(DialogButton button);

    QPushButton* closeButton() const { return close_; }

    // Runs before the dialog closes on that button; setting cancel keeps it open.
    using ClickHandler = std::function<void(bool& cancel)>;
    void onSecondaryClick(ClickHandler handler) { secondaryHandler_ = std::move(handler); }
    void onCloseClick(ClickHandler handler) { closeHandler_ = std::move(handler); }

    // Runs when the dialog is about to close, whichever way (a button, Escape,
    // the window's close, hide()): the dialog stays on screen until the handler
    // calls the completion it is given, and then closes with the result it was
    // closing with. Attempts to close it meanwhile are ignored.
    using ClosingHandler = std::function<void(std::function<void()> complete)>;
    void onClosing(ClosingHandler handler) { closingHandler_ = std::move(handler); }
    bool isClosingHeld() const { return closingHeld_; }

    // A notice of work under way, without buttons. Shown over its window, it
    // keeps the user's input from that window as a modal dialog does, yet is
    // no modal window itself: the window system's request to close the window
    // (which Qt drops for a window a modal one blocks) still reaches the
    // window, which can then say that it closes once the work is done. Set it
    // before the dialog is shown; a dialog without a window stays modal.
    void setWorkNotice(bool notice) { workNotice_ = notice; }
    bool isWorkNotice() const { return workNotice_; }
    // The open work notice over that window, or null.
    static ContentDialog* openWorkNotice(const QWidget* window);

    // Shows the sentence under the content, where the user reads the dialog,
    // and has screen readers tell it as an alert wherever their focus is.
    void showAlert(const QString& text);

    // Shows the dialog (modal to its window, but for a work notice) and
    // completes when it closes.
    // Resumes on the UI thread; the dialog must stay alive until then.
    QCoro::Task<DialogResult> showAsync();

    // Closes the dialog with the result None (handlers inside the content call it).
    void hide();

    bool isOpen() const { return open_; }

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void press(DialogButton button);
    void setButtonText(QPushButton* button, const QString& text);
    void updateButtons();
    void finish(DialogResult result);
    // Fits the dialog into its window again, from the event loop.
    void refit();

    QVBoxLayout* body_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QLabel* title_ = nullptr;
    QPointer<QWidget> titleArea_;
    QVBoxLayout* contentHost_ = nullptr;
    QPointer<QWidget> content_;
    QLabel* alert_ = nullptr;
    QPointer<QWidget> keyboardArea_;
    bool refitPending_ = false;
    // A button without text has no parent: it is neither drawn nor offered to
    // screen readers or the focus chain.
    QPushButton* primary_ = nullptr;
    QPushButton* secondary_ = nullptr;
    QPushButton* close_ = nullptr;
    DialogButton default_ = DialogButton::None;
    ClickHandler secondaryHandler_;
    ClickHandler closeHandler_;
    ClosingHandler closingHandler_;
    bool closingHeld_ = false;
    bool closingReleased_ = false;
    DialogResult dialogResult_ = DialogResult::None;
    bool open_ = false;
    bool workNotice_ = false;
    // Keeps the user's input from the window under an open work notice.
    std::unique_ptr<InputShield> shield_;
    // The notice the caller of showAsync awaits.
    std::shared_ptr<DialogClosing> closing_;
};

}  // namespace pole::ui
