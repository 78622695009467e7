#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace pole::ui {

class DialogClosing;

enum class DialogResult { None = 0, Primary = 1, Secondary = 2 };
enum class DialogButton { None, Primary, Secondary, Close };

// A modal dialog with a title, one content widget and up to three buttons
// (primary, secondary, close; a button without text is not shown). Awaiting
// showAsync gives the button that closed it: Primary, Secondary, or None for the
// close button, Escape, closing the window or hide() from a handler of its own.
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

    QPushButton* primaryButton() const { return primary_; }
    QPushButton* secondaryButton() const { return secondary_; }
    QPushButton* closeButton() const { return close_; }

    // Runs before the dialog closes on that button; setting cancel keeps it open.
    using ClickHandler = std::function<void(bool& cancel)>;
    void onPrimaryClick(ClickHandler handler) { primaryHandler_ = std::move(handler); }
    void onSecondaryClick(ClickHandler handler) { secondaryHandler_ = std::move(handler); }
    void onCloseClick(ClickHandler handler) { closeHandler_ = std::move(handler); }

    // Runs when the dialog is about to close, whichever way (a button, Escape,
    // the window's close, hide()): the dialog stays on screen until the handler
    // calls the completion it is given, and then closes with the result it was
    // closing with. Attempts to close it meanwhile are ignored.
    using ClosingHandler = std::function<void(std::function<void()> complete)>;
    void onClosing(ClosingHandler handler) { closingHandler_ = std::move(handler); }
    bool isClosingHeld() const { return closingHeld_; }

    // Shows the dialog (modal to its window) and completes when it closes.
    // Resumes on the UI thread; the dialog must stay alive until then.
    QCoro::Task<DialogResult> showAsync();

    // Closes the dialog with the result None (handlers inside the content call it).
    void hide();

    DialogResult dialogResult() const { return dialogResult_; }
    bool isOpen() const { return open_; }

    void done(int result) override;

private:
    void press(DialogButton button);
    void updateButtons();
    void finish(DialogResult result);

    QLabel* title_ = nullptr;
    QPointer<QWidget> titleArea_;
    QVBoxLayout* contentHost_ = nullptr;
    QPointer<QWidget> content_;
    QPushButton* primary_ = nullptr;
    QPushButton* secondary_ = nullptr;
    QPushButton* close_ = nullptr;
    DialogButton default_ = DialogButton::None;
    ClickHandler primaryHandler_;
    ClickHandler secondaryHandler_;
    ClickHandler closeHandler_;
    ClosingHandler closingHandler_;
    bool closingHeld_ = false;
    bool closingReleased_ = false;
    DialogResult dialogResult_ = DialogResult::None;
    bool open_ = false;
    // The notice the caller of showAsync awaits.
    std::shared_ptr<DialogClosing> closing_;
};

}  // namespace pole::ui
