/*
 * Decides whether the stored sign-in may be used, and forgets it on sign-out. Readers go through
 * readSyncCredentials, which checks the session flag and the configuration before it reads the
 * file, so nothing is cached and a sign-out counts from the next call on.
 */
#include "Screens/SyncState.h"

#include "Configuration/SyncIni.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace pole::screens {

bool isSyncDisabled(const ScreenContext& context) {
    // In "Desktop" mode the configuration is not asked. The qualified name is needed, since the
    // plain one would find this function.
    return context.settings().Mode != "Desktop" && pole::isSyncDisabled();
}

std::optional<sync::SyncCredentials> readSyncCredentials(const ScreenContext& context, const SyncSession& session) {
    if (session.signedOut || isSyncDisabled(context)) return std::nullopt;
    try {
        return sync::readStoredSyncCredentials(dataDirectory());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool hasSyncCredentials(const ScreenContext& context, const SyncSession& session) {
    return readSyncCredentials(context, session).has_value();
}

void signOutSync(ScreenContext& context, SyncSession& session) {
    // Set before the deletion, so the sign-in is ignored even if the file stays.
    session.signedOut = true;
    try {
        std::error_code ignored;
        std::filesystem::remove(sync::syncCredentialsPath(), ignored);
    } catch (const std::exception&) {
        // Without a data folder there is no file to delete; the flag stands.
    }
    if (context.frame() != nullptr) context.frame()->refreshRibbon();
}

void showSyncOnRibbon(ScreenContext& context, const SyncSession& session) {
    if (context.frame() == nullptr) return;
    context.frame()->syncState = [&context, &session] {
        return std::pair{hasSyncCredentials(context, session), isSyncDisabled(context)};
    };
}

}  // namespace pole::screens
