/*
 * Forwards authentication, sync and credential queries to free functions that work on the App's
 * context, so no sync state is held here. The dialog functions return their task to the caller,
 * whereas syncData hands its task to context.start and returns nothing to await.
 */
#include "App/App.h"

#include "Screens/AuthenticationDialog.h"
#include "Screens/SyncFlow.h"
#include "Screens/SyncState.h"

// The sync entry points: each one hands over to the Screens library.

namespace pole {

QCoro::Task<void> App::authenticationDialog() { return screens::authenticationDialog(context); }

void App::syncData() {
    context.start(QStringLiteral("Sync data"), [this] { return screens::syncData(context); });
}

QCoro::Task<ui::DialogResult> App::showSyncDialog(ui::ContentDialog* dialog) {
    return screens::showSyncDialog(context, dialog);
}

std::optional<sync::SyncCredentials> App::readSyncCredentials() const { return screens::readSyncCredentials(context); }

bool App::hasSyncCredentials() const { return screens::hasSyncCredentials(context); }

bool App::isSyncDisabled() const { return screens::isSyncDisabled(context); }

void App::signOutSync() { screens::signOutSync(context); }

}  // namespace pole
