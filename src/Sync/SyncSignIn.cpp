/*
 * Checks an inspector's username and PIN with the server and, once accepted, stores them on disk.
 * signInAndStore works on settings it loads itself, so the session token it obtains is gone when
 * it returns; a caller that needs the token calls authenticateInspector with settings it keeps.
 */
#include "Sync/SyncSignIn.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/SyncIni.h"
#include "Core/FileHash.h"
#include "Sync/SyncTransport.h"

#include <algorithm>
#include <stdexcept>

namespace pole::sync {

namespace {

// Upper-case A-F is refused like any other character, so what passes can stand in a header line as
// it is.
bool isSessionToken(const std::string& token) {
    return token.size() == 64 && std::all_of(token.begin(), token.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string authenticateInspector(SyncSettings& settings, const std::string& username, const std::string& pin) {
    settings.sessionToken.clear();
    const SyncMessage reply = syncRequest(settings, "authenticate", {{"username", username}, {"pin", pin}}, {});
    std::string token = requireSyncField(reply, "token");
    if (!isSessionToken(token)) throw std::runtime_error("VESK Server returned an invalid sync session.");
    std::string realName = requireSyncField(reply, "realName");
    if (realName.empty()) throw std::runtime_error("VESK Server returned no inspector name.");
    // Assigned last: set before the name check, it would stay behind when realName is empty.
    settings.sessionToken = std::move(token);
    return realName;
}

std::string signInAndStore(const std::filesystem::path& dataFolder, const SyncCredentials& credentials) {
    // Nothing of a malformed sign-in goes to the server.
    if (!isValidSyncCredentials(credentials)) throw std::runtime_error("Invalid VESK sync credential format.");
    const std::filesystem::path syncIni = resolveConfigurationFile(dataFolder / "sync.ini");
    // Hashed before the load, so that an edit between the two steps also shows in the comparison
    // after the sign-in.
    const std::string before = sha256FileHex(syncIni);
    SyncSettings settings = loadSyncSettings(syncIni);
    std::string inspector = authenticateInspector(settings, credentials.username, credentials.pin);
    // The stored sign-in is bound to the sync.ini it was checked against.
    if (sha256FileHex(syncIni) != before) throw std::runtime_error("Sync configuration changed. Try again.");
    saveSyncCredentials(dataFolder / "sync-auth.dat", syncIni, credentials);
    return inspector;
}

}  // namespace pole::sync
