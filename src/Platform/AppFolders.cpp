/*
 * Finds the application's folders and puts the seed configuration in place at launch. An override
 * has to be set before prepareDataFolders() runs, since that call stores the resolved folders and
 * the cached getters do not look again. One mutex guards the override and both cached paths. The
 * seed is copied through a temporary file, so that several processes starting together cannot
 * damage or replace each other's result.
 */
#include "Platform/AppFolders.h"

#include "Core/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

// Statics inside functions are built on first use, so these are ready even during the start-up of
// other files' globals.
std::mutex& foldersMutex() {
    static std::mutex mutex;
    return mutex;
}

fs::path& overrideFolder() {
    static fs::path folder;
    return folder;
}

fs::path& cachedAssets() {
    static fs::path folder;
    return folder;
}

fs::path& cachedData() {
    static fs::path folder;
    return folder;
}

std::optional<fs::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;  // relative values are invalid and ignored
    return path;
}

std::optional<fs::path> homeFolder() {
    if (auto home = absoluteFromEnvironment("HOME")) return home;
    // sysconf gives -1 when the system states no limit, hence the fixed fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
        result->pw_dir == nullptr || result->pw_dir[0] != '/')
        return std::nullopt;
    // The entry's strings live in the local buffer; the path takes its own copy before that goes
    // away.
    return fs::path(result->pw_dir);
}

std::optional<fs::path> defaultDataFolder() {
    std::optional<fs::path> base = absoluteFromEnvironment("XDG_DATA_HOME");
    if (!base) {
        const auto home = homeFolder();
        if (!home) return std::nullopt;
        base = *home / ".local" / "share";
    }
    return *base / "Haldrin" / "Orlantic";
}

[[noreturn]] void throwCopyError(const fs::path& from, const fs::path& to, int error) {
    throw fs::filesystem_error("copy_file", from, to, std::error_code(error, std::generic_category()));
}

// Copies the seed so that the target is either absent or complete, and an
// existing target is never replaced: a flushed private sibling is linked to
// the target name, which fails when the name is taken.
void copySeedOnce(const fs::path& seed, const fs::path& target) {
    std::error_code ec;
    // The status is taken without following links, so even a link leading nowhere counts as an
    // existing target.
    if (fs::exists(fs::symlink_status(target, ec))) return;
    std::string bytes;
    try {
        bytes = readFileBounded(seed);
    } catch (const std::runtime_error&) {
        throwCopyError(seed, target, EIO);
    }
    // The temporary file stands in the target's folder because neither a hard link nor a rename
    // can cross file systems.
    const fs::path temp = makeTempSibling(target);
    try {
        writeConfigurationFile(temp, bytes);  // 0600, flushed
    } catch (const std::runtime_error&) {
        std::remove(temp.c_str());
        throwCopyError(seed, target, EIO);
    }
    int linked = ::link(temp.c_str(), target.c_str());
    // Saved at once, because later calls such as the removal below may change errno.
    int error = errno;
    if (linked != 0 && error != EEXIST) {
        // File systems without hard links: a rename that refuses to replace.
        linked = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        error = errno;
    }
    // After a successful link this drops only the extra name; after a rename the name is already
    // gone and the call does nothing.
    std::remove(temp.c_str());
    // EEXIST means another process placed the file first. Its copy stays, and this counts as
    // success.
    if (linked != 0 && error != EEXIST) throwCopyError(seed, target, error);
    try {
        // The new name is an entry in the folder, so the folder needs its own flush for the file
        // to survive a crash.
        flushFolder(target.parent_path());
    } catch (const std::runtime_error&) {
        throwCopyError(seed, target, EIO);
    }
}

}  // namespace

fs::path assetsDirectory() {
    std::error_code ec;
    // The system link names the real executable, so a start through a symbolic link still finds
    // the files beside the program itself.
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec || executable.empty() || !executable.is_absolute())
        throw std::runtime_error("Cannot locate application assets.");
    return executable.parent_path();
}

fs::path dataDirectory() {
    {
        std::lock_guard lock(foldersMutex());
        if (!overrideFolder().empty()) return overrideFolder();
    }
    const auto folder = defaultDataFolder();
    if (!folder) throw std::runtime_error("Cannot locate the user's home folder for the data folder.");
    return *folder;
}

fs::path defaultDataDirectory() { return defaultDataFolder().value_or(fs::path()); }

fs::path userConfigDirectory() {
    std::optional<fs::path> base = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!base) {
        const auto home = homeFolder();
        if (!home) throw std::runtime_error("Cannot locate the user's home folder for the configuration folder.");
        base = *home / ".config";
    }
    return *base / "Haldrin" / "Orlantic";
}

fs::path dataDirectoryOverride() {
    std::lock_guard lock(foldersMutex());
    return overrideFolder();
}

void copyFileOnce(const fs::path& seed, const fs::path& target) { copySeedOnce(seed, target); }

void setDataDirectoryOverride(const fs::path& folder) {
    // Resolved before the lock is taken: if it throws, the former override stays. An empty path
    // skips the step because it stands for no override.
    const fs::path absolute = folder.empty() ? fs::path() : fs::absolute(folder);
    std::lock_guard lock(foldersMutex());
    overrideFolder() = absolute;
}

void prepareDataFolders() {
    // Both folders are looked up before anything is stored, so a failed lookup leaves the cache
    // unchanged.
    const fs::path assets = assetsDirectory();
    const fs::path data = dataDirectory();
    prepareDataFolders(assets, data);
}

void prepareDataFolders(const fs::path& assets, const fs::path& data) {
    {
        // The lock covers only the two assignments, so readers of the cache do not wait for the
        // file copy. The folders also stay cached when the copy fails.
        std::lock_guard lock(foldersMutex());
        cachedAssets() = assets;
        cachedData() = data;
    }
    if (assets.empty() || data.empty()) return;
    const fs::path seed = assets / "sync.ini";
    if (!fs::exists(seed)) return;
    createPrivateDirectories(data);
    copySeedOnce(seed, data / "sync.ini");
}

fs::path cachedAssetsDirectory() {
    std::lock_guard lock(foldersMutex());
    return cachedAssets();
}

fs::path cachedDataDirectory() {
    std::lock_guard lock(foldersMutex());
    return cachedData();
}

}  // namespace pole
