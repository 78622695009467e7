#pragma once

#include "Sync/SyncCredentials.h"

#include <optional>

namespace pole::screens {

class ScreenContext;

// Whether this device may sync at all: always in the "Desktop" device mode,
// otherwise unless the active configuration set switches sync off.
bool isSyncDisabled(const ScreenContext& context);

// The stored sign-in, read from sync-auth.dat each time: nothing after a
// sign-out in this process, while sync is switched off, or when the file is
// missing, damaged or bound to another sync.ini. Never throws.
std::optional<sync::SyncCredentials> readSyncCredentials(const ScreenContext& context);
bool hasSyncCredentials(const ScreenContext& context);

// Forgets the stored sign-in: until the next successful sign-in of this
// process even a valid sync-auth.dat is ignored, and the file is deleted (a
// missing file or a failed deletion is ignored). Never fails.
void signOutSync(ScreenContext& context);

}  // namespace pole::screens
