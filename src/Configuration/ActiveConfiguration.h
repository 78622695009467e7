#pragma once

#include <filesystem>

namespace pole {

// The active configuration set named by "configuration/active.txt" in the
// cached data folder, or an empty path when no set is active (no cached data
// folder, or no active.txt). Throws "Invalid active configuration pointer."
// for a first line that is not 1 to 64 letters, digits, "-", "{" or "}";
// "Active configuration is missing. Restore the previous configuration." when
// the named folder is not there; std::filesystem::filesystem_error ("status")
// when its status cannot be read.
std::filesystem::path activeConfigurationDirectory();

// The active set's settings.xml (whether or not it exists) when a set is
// active, else defaultPath. Fails as activeConfigurationDirectory.
std::filesystem::path settingsPath(const std::filesystem::path& defaultPath);

// Where to read a configuration document: a file of the assets folder, or the
// data folder's sync.ini, is taken from the active set when the set holds it;
// every other path is returned unchanged. Fails as activeConfigurationDirectory
// for the paths it redirects.
std::filesystem::path resolveConfigurationFile(const std::filesystem::path& path);

}  // namespace pole
