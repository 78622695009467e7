#pragma once

#include "Core/SecureBuffer.h"

#include <filesystem>
#include <string_view>

namespace pole::sync {

// The file of the user's credential key: 32 random bytes, 0600, in the
// user's configuration folder, apart from the data folder and its backups.
std::filesystem::path credentialKeyPath();

// Seals bytes for this user (AES-256-GCM under the user's key, made on first
// use, a fresh nonce each time) or, with unprotect set, opens what was
// sealed so, checking that nothing was altered. Nothing is ever sealed under
// a key of the program's own. Throws "Cannot protect VESK sync credentials
// for this user." on every failure: a missing or damaged key when
// opening, data sealed under another key, altered data.
SecureBuffer protectCredentials(std::string_view bytes, bool unprotect);

}  // namespace pole::sync
