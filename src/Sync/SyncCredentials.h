#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pole::sync {

// The stored sign-in. The PIN is wiped from memory when the object goes.
struct SyncCredentials {
    std::string username;
    std::string pin;
    ~SyncCredentials();
};

// A user name of 4 to 12 letters "A" to "Z" and a PIN of 4 to 12 digits.
bool isValidSyncCredentials(const SyncCredentials& credentials);

// The data folder's "sync-auth.dat" (never one of a configuration set).
std::filesystem::path syncCredentialsPath();

// Replaces the file with the credentials, sealed for this user together with
// the SHA-256 of the sync.ini in effect, so that another sync.ini makes them
// void. Throws "Invalid VESK sync credential format.", the sealing's and the
// hashing's errors, "Cannot write restored image/drawing." and "Cannot save
// output. Close any viewer using the file and check folder permissions.";
// on every failure the previous file stays as it was.
void saveSyncCredentials(const std::filesystem::path& authFile, const std::filesystem::path& syncIni,
                         const SyncCredentials& credentials);

// The stored credentials, or nothing when the file is missing, no regular
// file, over 8192 bytes, bound to another sync.ini or holding values of the
// wrong form. Throws for a file that cannot be opened or read as a sealed
// message, and when sync.ini cannot be hashed.
std::optional<SyncCredentials> loadSyncCredentials(const std::filesystem::path& authFile,
                                                   const std::filesystem::path& syncIni);

// The stored sign-in for the data folder's sync.ini in effect (the active
// configuration's copy wins); nothing on any failure. Never throws.
std::optional<SyncCredentials> readStoredSyncCredentials(const std::filesystem::path& dataFolder) noexcept;

}  // namespace pole::sync
