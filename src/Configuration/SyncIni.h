#pragma once

#include "Configuration/SyncSettings.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace pole {

using SyncIniValues = std::map<std::string, std::string>;

// The strict reader, for a file about to be installed: at most 4096 bytes,
// only Endpoint and ApiKey, each exactly once, a non-empty endpoint and a key
// of 64 hexadecimal digits.
SyncIniValues parseSyncIni(std::string_view bytes);

// The tolerant reader, for the file in use: key=value lines, anything else
// skipped, a later key replacing an earlier one.
SyncIniValues readSyncIniFile(const std::filesystem::path& path);

// The endpoint of a sync.ini: a plain https URL and its API key.
SyncSettings loadSyncSettings(const std::filesystem::path& path);

// True when the active configuration set switches sync off, or when the
// configuration cannot be read. Never throws.
bool isSyncDisabled() noexcept;

}  // namespace pole
