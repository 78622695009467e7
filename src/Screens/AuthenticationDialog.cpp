/*
 * Signs the user in to sync in one coroutine: a dialog collects a user name and PIN, their form is
 * checked locally, and only a well-formed pair goes to the server on a worker. The worker's result
 * comes back as a SignInOutcome, so failures reach the user interface as text rather than
 * exceptions. Malformed input or a refused sign-in signs the session out, while success clears the
 * signed-out flag and saves the returned inspector name in the device settings. Widgets are held
 * through guarded pointers because they can be destroyed while the coroutine is suspended.
 */
#include "Screens/AuthenticationDialog.h"

#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"
#include "Screens/SettingsSave.h"
#include "Screens/SyncState.h"
#include "Screens/WhileBusy.h"
#include "Sync/SyncSignIn.h"
#include "Sync/SyncTransport.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"
#include "Ui/FormFields.h"
#include "Ui/GraphicButton.h"
#include "Ui/Grid.h"
#include "Ui/Panel.h"
#include "Ui/Style.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace pole::screens {
namespace {

// Given to both boxes; it equals the upper limit of 12 named in the message for malformed input.
constexpr int kFieldLength = 12;

// What the sign-in on the thread pool came to.
struct SignInOutcome {
    std::string inspector;  // the server's name for the user, on success
    std::string failure;    // the sentence for the user, on failure
    bool refused = false;   // the server answered 401: the sign-in is no longer accepted
};

// The button is created without a parent, so the caller must put it into a layout, which then
// takes ownership. The expanding width lets two such buttons share a row evenly.
QAbstractButton* textButton(const QString& caption, bool accent) {
    auto* button = new QPushButton(caption);
    ui::setAccessibleText(button, caption);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (accent) {
        button->setStyleSheet(
            ui::fixedButtonStyleSheet(ui::colour::filledGreen, Qt::white, QStringLiteral("font-weight: bold;")));
    }
    return button;
}

// Moves the PIN as typed out of the box into pin. The box is emptied first,
// so that the copy taken here is the only holder of the typed characters and
// is overwritten in place afterwards. Anything but ASCII digits fails the
// PIN's form check later.
void takePin(QLineEdit* box, std::string& pin) {
    QString typed = box->text();
    box->clear();
    // One char is appended per UTF-16 unit, so this reservation is enough. Without it the string
    // could reallocate while growing and leave pieces of the PIN in freed memory.
    pin.reserve(static_cast<std::size_t>(typed.size()));
    for (const QChar c : typed) pin.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    typed.fill(QChar(u'0'));
}

// Runs away from the user interface thread, so it touches no widget and reports through its return
// value alone.
SignInOutcome signIn(const std::filesystem::path& dataFolder, const sync::SyncCredentials& credentials) {
    SignInOutcome outcome;
    try {
        outcome.inspector = sync::signInAndStore(dataFolder, credentials);
    } catch (const sync::HttpError& error) {
        outcome.failure = error.what();
        // The status is available only on an HttpError: a 401 sets the flag, while a 500 or a
        // connection failure leaves it false and the stored sign-in untouched.
        outcome.refused = error.status() == 401;
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    // The caller treats an empty failure as success, so an empty inspector name without an error
    // text must be turned into a failure here.
    if (outcome.failure.empty() && outcome.inspector.empty()) outcome.failure = "Unknown failure.";
    return outcome;
}

}  // namespace

// Both references are used again after each wait, so the context and the session must outlive the
// task.
QCoro::Task<void> authenticationDialog(ScreenContext& context, SyncSession& session) {
    if (context.busy() || context.dialogOpen() || isSyncDisabled(context)) co_return;
    const bool handheld = context.settings().Mode == "Handheld";
    std::string storedUser;
    // Only the user name is carried over into the dialog; the PIN box starts empty and has to be
    // typed again.
    if (const std::optional<sync::SyncCredentials> stored = readSyncCredentials(context, session)) {
        storedUser = stored->username;
    }

    QPointer<ui::ContentDialog> dialog = new ui::ContentDialog(context.window());
    dialog->setTitle(QStringLiteral("AUTHENTICATION"));
    auto* panel = new QWidget();
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QPointer<QLineEdit> userBox = ui::text(panel, QStringLiteral("USERNAME"), storedUser, kFieldLength, {}, false, {});
    userBox->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    QPointer<QLineEdit> pinBox = ui::text(panel, QStringLiteral("PIN"), "", kFieldLength, {}, true, {});
    pinBox->setEchoMode(QLineEdit::Password);
    pinBox->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);

    QAbstractButton* accept = nullptr;
    QAbstractButton* dismiss = nullptr;
    if (handheld) {
        const std::filesystem::path icons = assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized";
        accept = ui::graphicButton(icons / "Save Back alt.png", QStringLiteral("Accept authentication"), 80);
        dismiss = ui::graphicButton(icons / "dismiss.png", QStringLiteral("Dismiss"), 80);
    } else {
        accept = textButton(QStringLiteral("ACCEPT"), true);
        dismiss = textButton(QStringLiteral("DISMISS"), false);
    }
    // Shared between the click handler and this coroutine, whichever lives longer. It stays false
    // when the dialog closes in some other way, which therefore counts as a dismissal.
    const auto accepted = std::make_shared<bool>(false);
    ui::onClick(accept, [accepted, dialog] {
        *accepted = true;
        // Hiding rather than deleting keeps the boxes readable once the wait below ends.
        if (dialog != nullptr) dialog->hide();
    });
    ui::onClick(dismiss, [dialog] {
        if (dialog != nullptr) dialog->hide();
    });
    auto* buttons = new ui::Grid();
    buttons->setSpacing(0, 8);
    buttons->defineColumns({1.0, 1.0});
    buttons->defineRows(1);
    buttons->append(accept, 0, 0);
    buttons->append(dismiss, 0, 1);
    ui::appendToPanel(panel, buttons);
    dialog->setContent(panel);

    QCoro::Task<ui::DialogResult> shown = context.showDialog(dialog);
    co_await shown;
    bool wellFormed = false;
    SignInOutcome outcome;
    {
        // The credentials, and with them the PIN, go at the end of this block.
        sync::SyncCredentials credentials;
        if (*accepted && userBox != nullptr && pinBox != nullptr) {
            credentials.username = userBox->text().toStdString();
            takePin(pinBox, credentials.pin);
        } else if (pinBox != nullptr) {
            // The widget lives on until its deferred deletion, so a PIN typed before dismissing is
            // cleared at once.
            pinBox->clear();
        }
        // Comes after the boxes have been read. Deletion is left to the event loop because the
        // coroutine may be resuming from within one of the dialog's own signals.
        if (dialog != nullptr) dialog->deleteLater();
        if (!*accepted) co_return;

        wellFormed = sync::isValidSyncCredentials(credentials);
        if (wellFormed) {
            // The lambda owns copies of the folder and the credentials, since it runs on another
            // thread and must not refer to this block's locals.
            QCoro::Task<SignInOutcome> working =
                whileBusy(context, [folder = dataDirectory(), credentials] { return signIn(folder, credentials); });
            outcome = co_await working;
        }
    }
    if (!wellFormed) {
        // Signing out precedes the message, so the session state is already settled while the user
        // reads it.
        signOutSync(context, session);
        QCoro::Task<void> told = context.showMessage(
            QStringLiteral("Authentication failed"),
            QString::fromUtf8("Enter 4\u201312 uppercase letters for USERNAME and 4\u201312 digits for PIN."));
        co_await told;
        co_return;
    }
    if (!outcome.failure.empty()) {
        // Other failures, such as an unreachable server, say nothing about the credentials and so
        // keep the session as it was.
        if (outcome.refused) signOutSync(context, session);
        QCoro::Task<void> told =
            context.showMessage(QStringLiteral("Authentication failed"), QString::fromStdString(outcome.failure));
        co_await told;
        co_return;
    }
    session.signedOut = false;
    DeviceSettings settings = context.settings();
    settings.Inspector = outcome.inspector;
    saveSettings(context, std::move(settings));
    // Opens the handheld settings screen again so that it reflects the new inspector. The mode is
    // read afresh because the value taken at the start predates the waits.
    if (context.screenKey() == "settings" && context.settings().Mode == "Handheld") context.navigation().settings();
}

}  // namespace pole::screens
