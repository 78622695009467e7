#pragma once

#include "Core/HeldFlag.h"
#include "Sync/SyncCredentials.h"

#include <optional>

namespace pole::screens {

class ScreenContext;

// What this process holds of sync besides its files. The application keeps one
// for its whole life, shared by the file screen's run, the settings screen's
// sign-in, the ribbon and the window's close rule; a screen test builds its own.
struct SyncSession {
    // A run is in progress: no second one starts, and the window refuses to close.
    HeldFlag running;
    // The user signed out of sync (or the server refused the stored sign-in)
    // in this process: the stored sign-in is ignored until the next one.
    bool signedOut = false;
};

// Whether this device may sync at all: always in the "Desktop" device mode,
// otherwise unless the active configuration set switches sync off.
bool isSyncDisabled(const ScreenContext& context);

// The stored sign-in, read from sync-auth.dat each time: nothing after a
// sign-out in this process, while sync is switched off, or when the file is
// missing, damaged or bound to another sync.ini. Never throws.
std::optional<sync::SyncCredentials> readSyncCredentials(const ScreenContext& context, const SyncSession& session);
bool hasSyncCredentials(const ScreenContext& context, const SyncSession& session);

// Forgets the stored sign-in: until the next successful sign-in of this
// process even a valid sync-auth.dat is ignored, and the file is deleted (a
// missing file or a failed deletion is ignored). Never fails.
void signOutSync(ScreenContext& context, SyncSession& session);

// The ribbon's sync item follows the session and the context's settings from
// now on; nothing without a frame. Both must outlive the frame.
void showSyncOnRibbon(ScreenContext& context, const SyncSession& session);

}  // namespace pole::screens
