#pragma once

#include <filesystem>

namespace pole {

// The folder of the running executable: the delivered files (catalogues,
// icons, forms, a seed sync.ini) stand beside it. Asked of the system on every
// call; throws std::runtime_error "Cannot locate application assets." when
// the executable's path cannot be obtained.
std::filesystem::path assetsDirectory();

// The user's data folder: the override when one is set, else $XDG_DATA_HOME
// (~/.local/share when unset, empty or relative) joined with "Haldrin" and
// "Orlantic". Creates nothing. Throws std::runtime_error when the user's home
// folder cannot be found.
std::filesystem::path dataDirectory();

// The default data folder, ignoring the override; empty instead of an error
// (for the diagnostic log, which must work before the command line is read).
std::filesystem::path defaultDataDirectory();

// The user's own configuration folder, never replaced by "--data-dir":
// $XDG_CONFIG_HOME (~/.config when unset, empty or relative) joined with
// "Haldrin" and "Orlantic". Creates nothing. Throws std::runtime_error when
// the user's home folder cannot be found.
std::filesystem::path userConfigDirectory();

// The data folder given on the command line, or an empty path when none was.
std::filesystem::path dataDirectoryOverride();

// Sets the data folder given on the command line ("--data-dir"), made absolute
// against the current folder now. Set once at start-up, before any folder is
// computed; an empty path clears it.
void setDataDirectoryOverride(const std::filesystem::path& folder);

// The launch step: caches assetsDirectory() and dataDirectory(), then seeds the
// data folder with the assets' sync.ini unless one is there already.
void prepareDataFolders();

// The same with the two folders given. When the assets folder holds a sync.ini,
// the data folder is created (new folders 0700) and the seed copied to it
// (0600, flushed, never over an existing sync.ini, never partly). Empty folders
// clear the cache and seed nothing.
void prepareDataFolders(const std::filesystem::path& assets, const std::filesystem::path& data);

// Copies seed to target unless something stands at target already: an existing
// file is never replaced and the target is never left partly written (0600,
// flushed). Failures throw std::filesystem::filesystem_error ("copy_file").
void copyFileOnce(const std::filesystem::path& seed, const std::filesystem::path& target);

// The folders cached by prepareDataFolders; empty before it ran.
std::filesystem::path cachedAssetsDirectory();
std::filesystem::path cachedDataDirectory();

}  // namespace pole
