#pragma once

#include "Configuration/SyncSettings.h"
#include "Sync/SyncCredentials.h"

#include <filesystem>
#include <string>

namespace pole::sync {

// Signs in with the server ("authenticate"). Only a reply with a session
// token of 64 lower-case hexadecimal digits and a non-empty "realName" is
// accepted: then the token is kept in the settings for the requests that
// follow and the inspector's name is returned. The token is emptied first,
// so a failed sign-in leaves none. Throws the transport's errors, "Missing
// sync field: " and the name, "VESK Server returned an invalid sync session."
// and "VESK Server returned no inspector name.". Blocks.
std::string authenticateInspector(SyncSettings& settings, const std::string& username, const std::string& pin);

// The sign-in of a user who typed the credentials: checks them with the
// server for the data folder's sync.ini in effect and stores them bound to
// it in the data folder's sync-auth.dat. Returns the inspector's name from
// the server. Throws "Invalid VESK sync credential format." before any
// request for credentials of the wrong form, "Sync configuration changed. Try again." when sync.ini
// changed while the server was asked (nothing is stored then), and the
// errors of the hashing, of sync.ini, of the sign-in and of the storing; an
// HttpError keeps its status. Blocks.
std::string signInAndStore(const std::filesystem::path& dataFolder, const SyncCredentials& credentials);

}  // namespace pole::sync
