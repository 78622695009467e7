#include "Records/DataFolderStart.h"

#include "Core/Files.h"
#include "Core/MediaFiles.h"
#include "Platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <regex>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

const std::string kGuid = R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})";
const std::string kSideFile = "(-journal|-wal|-shm)?";

struct StaleNames {
    std::regex dataFolder{"inspections-" + kGuid + "\\.sqlite3" + kSideFile + "|settings\\.xml\\.tmp|sync-" + kGuid +
                          "\\.ini|VESK-" + kGuid + "\\.cfg|sync-auth-" + kGuid + "\\.dat|weather-observation-" + kGuid +
                          "\\.cache"};
    std::regex backup{".+-" + kGuid + "\\.veskbackup" + kSideFile};
    std::regex configuration{"stage-" + kGuid + "|(active|previous)-" + kGuid + "\\.txt"};
    std::regex configurationSet{"config-" + kGuid};
    std::regex recordFolder{"[0-9]+"};
    std::regex drawing{"drawing-[ab]-" + kGuid + "\\.bmp"};
    std::regex restored{"restored-" + kGuid};
};

const StaleNames& staleNames() {
    static const StaleNames names;
    return names;
}

// The type of an entry itself (a link is not followed), from what reading
// the folder told where it did: a data folder holds a folder for every record
// with a drawing, and one status call per entry made the start-up's clean-up
// grow with the records.
fs::file_status ownStatus(const fs::directory_entry& entry) {
    std::error_code ignored;
    if (entry.is_symlink(ignored)) return fs::file_status(fs::file_type::symlink);
    if (entry.is_directory(ignored)) return fs::file_status(fs::file_type::directory);
    if (entry.is_regular_file(ignored)) return fs::file_status(fs::file_type::regular);
    return entry.symlink_status(ignored);
}

// The entries directly inside a real folder (a link to a folder is not
// entered), with the status of each entry itself.
std::vector<std::pair<fs::path, fs::file_status>> entriesOf(const fs::path& folder) {
    std::vector<std::pair<fs::path, fs::file_status>> entries;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(folder, error))) return entries;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        entries.emplace_back(it->path(), ownStatus(*it));
    }
    return entries;
}

bool isRealFolder(const fs::file_status& status) { return fs::is_directory(status); }

class Remover {
public:
    explicit Remover(const fs::path& data) : data_(data) {}

    void remove(const fs::path& entry) {
        std::error_code error;
        // remove_all removes a link itself and never enters one.
        fs::remove_all(entry, error);
        if (!error) removed_.push_back(entry.lexically_relative(data_).string());
    }

    std::vector<std::string> removed() { return std::move(removed_); }

private:
    fs::path data_;
    std::vector<std::string> removed_;
};

// Takes group and other permissions from an entry that is itself a file or
// folder of this user; a link, FIFO or device is left alone.
void tighten(const fs::path& path, bool folder, bool followLink) noexcept {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0) | (followLink ? 0 : O_NOFOLLOW);
    const FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd.valid()) return;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || info.st_uid != ::geteuid()) return;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return;
    const mode_t mode = info.st_mode & 07777;
    if ((mode & 077) != 0) ::fchmod(fd.get(), mode & ~static_cast<mode_t>(077));
}

std::mutex& claimsMutex() {
    static std::mutex mutex;
    return mutex;
}

// The holds of this process, by folder, kept until it ends.
std::map<fs::path, DataFolderLock>& claims() {
    static std::map<fs::path, DataFolderLock> held;
    return held;
}

}  // namespace

std::vector<std::string> removeStaleTemporaryFiles(const fs::path& data) noexcept {
    try {
        const StaleNames& names = staleNames();
        Remover remover(data);
        for (const auto& [entry, status] : entriesOf(data)) {
            const std::string name = entry.filename().string();
            if (!isRealFolder(status)) {
                if (std::regex_match(name, names.dataFolder) || std::regex_match(name, names.backup)) {
                    remover.remove(entry);
                }
                continue;
            }
            // Backups in the making beside a target in any folder of the data folder.
            for (const auto& [inner, innerStatus] : entriesOf(entry)) {
                if (!isRealFolder(innerStatus) && std::regex_match(inner.filename().string(), names.backup)) {
                    remover.remove(inner);
                }
            }
        }

        const fs::path configuration = data / "configuration";
        for (const auto& [entry, status] : entriesOf(configuration)) {
            const std::string name = entry.filename().string();
            if (std::regex_match(name, names.configuration)) {
                remover.remove(entry);
            } else if (isRealFolder(status) && std::regex_match(name, names.configurationSet)) {
                const fs::path temporary = entry / "settings.xml.tmp";
                std::error_code error;
                if (fs::exists(fs::symlink_status(temporary, error))) remover.remove(temporary);
            }
        }

        const fs::path media = data / "media";
        if (managedMediaFolder(media)) {
            for (const auto& [entry, status] : entriesOf(media)) {
                if (!isRealFolder(status) || !std::regex_match(entry.filename().string(), names.recordFolder)) continue;
                for (const auto& [inner, innerStatus] : entriesOf(entry)) {
                    if (!isRealFolder(innerStatus) && std::regex_match(inner.filename().string(), names.drawing)) {
                        remover.remove(inner);
                    }
                }
            }
        }
        return remover.removed();
    } catch (...) {
        return {};
    }
}

void tightenDataFolder(const fs::path& data) noexcept {
    try {
        // The data folder itself may be reached through a link the user chose.
        tighten(data, true, true);
        for (const char* folder : {"media", "configuration", "logs"}) tighten(data / folder, true, false);
        for (const char* file : {"inspections.sqlite3", "inspections.sqlite3-wal", "inspections.sqlite3-shm",
                                 "inspections.sqlite3-journal", "settings.xml", "sync.ini", "sync-auth.dat"}) {
            tighten(data / file, false, false);
        }
    } catch (...) {
    }
}

std::vector<std::string> removeUnreferencedRestoreFolders(
    const fs::path& data, const std::function<bool(const std::string&)>& referenced) noexcept {
    try {
        const std::lock_guard lock(claimsMutex());
        const auto claim = claims().find(fs::weakly_canonical(data));
        if (claim == claims().end() || !claim->second.tryExclusive()) return {};
        // Other instances are let in again however the clean-up ends.
        struct Share {
            DataFolderLock& hold;
            ~Share() { hold.share(); }
        } share{claim->second};
        Remover remover(data);
        const fs::path media = data / "media";
        if (managedMediaFolder(media)) {
            for (const auto& [entry, status] : entriesOf(media)) {
                const std::string name = entry.filename().string();
                if (!isRealFolder(status) || !std::regex_match(name, staleNames().restored)) continue;
                bool named = true;
                try {
                    named = referenced(name);
                } catch (...) {
                }
                if (!named) remover.remove(entry);
            }
        }
        return remover.removed();
    } catch (...) {
        return {};
    }
}

void claimDataFolder(const fs::path& data) noexcept {
    try {
        createPrivateDirectories(data);
        const fs::path key = fs::weakly_canonical(data);
        const std::lock_guard lock(claimsMutex());
        if (claims().count(key) == 0) {
            DataFolderLock hold(data);
            if (hold.exclusive()) {
                removeStaleTemporaryFiles(data);
                hold.share();
            }
            claims().emplace(key, std::move(hold));
        }
    } catch (...) {
    }
    tightenDataFolder(data);
}

}  // namespace pole
