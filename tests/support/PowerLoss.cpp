#include "support/PowerLoss.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {
// The calls of the system's flushes on this thread. A flush the program
// answers as done counts only when one of them was made meanwhile: a
// success that never asked the system is no flush.
thread_local std::size_t systemFlushes = 0;
}  // namespace

// In place of the C library's, for the whole test process (SQLite's too).
extern "C" int fsync(int fd) {
    ++systemFlushes;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd) {
    ++systemFlushes;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace pole::test {

namespace {

constexpr std::size_t kSector = 512;

using Inode = std::pair<dev_t, ino_t>;

struct Entry {
    Inode inode;
    bool folder = false;
    bool operator==(const Entry&) const = default;
};

using Listing = std::map<std::string, Entry>;

// An open descriptor kept for every file and folder met: the inode stays
// allocated, so its number is never handed to another file meanwhile, and an
// unlinked file's bytes can still be read.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string readAll(int fd) {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::system_error(errno, std::generic_category(), "pread");
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

void writeWhole(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "create " + path.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            throw std::system_error(errno, std::generic_category(), "write " + path.string());
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

struct PowerLoss::State {
    fs::path root;
    Inode rootInode{};
    std::mt19937 random;
    Loss loss;
    mutable std::mutex mutex;

    std::map<Inode, std::string> durableFiles;
    std::map<Inode, Listing> durableFolders;
    std::map<Inode, std::unique_ptr<Descriptor>> held;
    std::map<fs::path, Inode> folderSyncedFor;  // journal or log path -> its inode when its folder was flushed

    std::size_t calls = 0;
    std::size_t cutAt = 0;
    std::size_t flushCount = 0;
    std::size_t flushToDrop = 0;
    std::function<bool(const Flush&)> dropWhere;
    bool cutAtNextMark = false;
    std::size_t marks = 0;
    std::size_t cutAtMark = 0;
    bool cut = false;
    std::vector<Flush> flushes;
    std::string fault;

    fs::path imagePath() const { return fs::path(root.native() + ".image"); }

    bool isUnderRoot(const fs::path& path) const {
        const fs::path normal = fs::absolute(path).lexically_normal();
        const auto mismatch = std::mismatch(root.begin(), root.end(), normal.begin(), normal.end());
        return mismatch.first == root.end();
    }

    // Holds the inode at the path (links not followed); nothing for what is
    // neither a file nor a folder.
    std::optional<Entry> hold(const fs::path& path) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
        const bool folder = S_ISDIR(info.st_mode);
        if (!folder && !S_ISREG(info.st_mode)) return std::nullopt;
        const Inode inode{info.st_dev, info.st_ino};
        if (held.count(inode) == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
            if (fd < 0) return std::nullopt;
            held.emplace(inode, std::make_unique<Descriptor>(fd));
        }
        return Entry{inode, folder};
    }

    Listing list(const fs::path& folder) {
        Listing listing;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (const auto held = hold(entry.path())) listing[entry.path().filename().string()] = *held;
        }
        return listing;
    }

    std::string currentBytes(const Inode& inode) const { return readAll(held.at(inode)->get()); }

    // Everything under the folder, as it is now, is on disk.
    void takeAsDurable(const fs::path& folder, const Inode& inode) {
        Listing listing = list(folder);
        for (const auto& [name, entry] : listing) {
            if (entry.folder) {
                takeAsDurable(folder / name, entry.inode);
            } else {
                durableFiles[entry.inode] = currentBytes(entry.inode);
            }
        }
        durableFolders[inode] = std::move(listing);
    }

    void flushed(const fs::path& target, FlushTarget kind) {
        if (!isUnderRoot(target)) return;
        const auto entry = hold(target);
        if (!entry) return;
        if (kind == FlushTarget::Folder || entry->folder) {
            durableFolders[entry->inode] = list(target);
            return;
        }
        durableFiles[entry->inode] = currentBytes(entry->inode);
        const std::string name = target.filename().string();
        if (name.ends_with("-journal") || name.ends_with("-wal")) {
            const auto synced = folderSyncedFor.find(target);
            if (synced == folderSyncedFor.end() || synced->second != entry->inode) {
                if (const auto parent = hold(target.parent_path()))
                    durableFolders[parent->inode] = list(target.parent_path());
                folderSyncedFor[target] = entry->inode;
            }
        }
    }

    bool coin() { return random() % 2 == 0; }

    std::string tear(const std::string& durable, const std::string& current) {
        if (durable == current || loss == Loss::Everything) return durable;
        const std::size_t length = coin() ? current.size() : durable.size();
        std::string bytes;
        for (std::size_t at = 0; at < length; at += kSector) {
            const std::size_t size = std::min(kSector, length - at);
            const auto part = [&](const std::string& from) {
                std::string piece = at < from.size() ? from.substr(at, size) : std::string();
                piece.resize(size, '\0');
                return piece;
            };
            const std::string old = part(durable);
            const std::string now = part(current);
            if (old == now) {
                bytes += old;
                continue;
            }
            const unsigned pick = random() % 20;
            if (pick == 0) {
                // A sector the disk was writing when the power went.
                for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(random()));
            } else {
                bytes += pick % 2 == 0 ? now : old;
            }
        }
        return bytes;
    }

    // Writes the folder's entries as the disk holds them after the loss.
    void buildFolder(const Inode& folder, const std::map<Inode, Listing>& current, const fs::path& out,
                     std::set<Inode>& built) {
        if (!built.insert(folder).second) return;  // a folder reached twice is written once
        if (::mkdir(out.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category(), "mkdir");
        const auto durableIt = durableFolders.find(folder);
        const auto currentIt = current.find(folder);
        const Listing none;
        const Listing& durable = durableIt != durableFolders.end() ? durableIt->second : none;
        const Listing& now = currentIt != current.end() ? currentIt->second : none;
        std::set<std::string> names;
        for (const auto& [name, entry] : durable) names.insert(name);
        for (const auto& [name, entry] : now) names.insert(name);
        for (const std::string& name : names) {
            const auto old = durable.find(name);
            const auto fresh = now.find(name);
            std::optional<Entry> chosen;
            if (old != durable.end() && fresh != now.end() && old->second == fresh->second) {
                chosen = old->second;
            } else if (loss == Loss::Some && coin()) {
                if (fresh != now.end()) chosen = fresh->second;
            } else if (old != durable.end()) {
                chosen = old->second;
            }
            if (!chosen) continue;
            if (chosen->folder) {
                buildFolder(chosen->inode, current, out / name, built);
            } else {
                const auto flushedBytes = durableFiles.find(chosen->inode);
                const std::string durableBytes = flushedBytes != durableFiles.end() ? flushedBytes->second : "";
                writeWhole(out / name, tear(durableBytes, currentBytes(chosen->inode)));
            }
        }
    }

    void cutNow() {
        if (cut) return;
        cut = true;
        try {
            // The live folders as the system's cache holds them.
            std::map<Inode, Listing> current;
            const std::function<void(const fs::path&, const Inode&)> walk = [&](const fs::path& folder,
                                                                                const Inode& inode) {
                Listing listing = list(folder);
                for (const auto& [name, entry] : listing) {
                    if (entry.folder) walk(folder / name, entry.inode);
                }
                current[inode] = std::move(listing);
            };
            walk(root, rootInode);
            std::error_code ignored;
            fs::remove_all(imagePath(), ignored);
            std::set<Inode> built;
            buildFolder(rootInode, current, imagePath(), built);
        } catch (const std::exception& error) {
            fault = std::string("the power loss could not be written: ") + error.what();
        }
    }

    // Counts a call; false when the power is off (now or from before).
    bool powered() {
        if (!cut && ++calls == cutAt) cutNow();
        if (cut) errno = EIO;
        return !cut;
    }
};

PowerLoss::PowerLoss(fs::path root, unsigned seed, Loss loss) : state_(std::make_unique<State>()) {
    // One descriptor per file and folder met.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    state_->root = fs::canonical(root);
    state_->random.seed(seed);
    state_->loss = loss;
    const auto entry = state_->hold(state_->root);
    if (!entry || !entry->folder) throw std::runtime_error("no folder at " + root.string());
    state_->rootInode = entry->inode;
    state_->takeAsDurable(state_->root, state_->rootInode);
    previous_ = setCurrentFileWriter(this);
}

PowerLoss::~PowerLoss() {
    if (previous_ != nullptr) setCurrentFileWriter(previous_);
    std::error_code ignored;
    fs::remove_all(state_->imagePath(), ignored);
}

void PowerLoss::cutAtCall(std::size_t n) {
    std::lock_guard lock(state_->mutex);
    state_->cutAt = n;
}

void PowerLoss::dropFlush(std::size_t n) {
    std::lock_guard lock(state_->mutex);
    state_->flushToDrop = n;
}

void PowerLoss::dropFlushes(std::function<bool(const Flush&)> which) {
    std::lock_guard lock(state_->mutex);
    state_->dropWhere = std::move(which);
}

void PowerLoss::cutAtMark(std::size_t n) {
    std::lock_guard lock(state_->mutex);
    state_->cutAtMark = n;
}

void PowerLoss::mark() {
    std::lock_guard lock(state_->mutex);
    if (state_->cutAtNextMark || ++state_->marks == state_->cutAtMark) state_->cutNow();
}

void PowerLoss::cutNow() {
    std::lock_guard lock(state_->mutex);
    state_->cutNow();
}

bool PowerLoss::isCut() const {
    std::lock_guard lock(state_->mutex);
    return state_->cut;
}

std::size_t PowerLoss::calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->calls;
}

std::vector<PowerLoss::Flush> PowerLoss::flushes() const {
    std::lock_guard lock(state_->mutex);
    return state_->flushes;
}

std::string PowerLoss::fault() const {
    std::lock_guard lock(state_->mutex);
    return state_->fault;
}

void PowerLoss::restart() {
    std::lock_guard lock(state_->mutex);
    // The machine starts again with the program's own writer.
    if (previous_ != nullptr) setCurrentFileWriter(previous_);
    previous_ = nullptr;
    const fs::path lost(state_->root.native() + ".lost");
    fs::remove_all(lost);
    fs::rename(state_->root, lost);
    fs::rename(state_->imagePath(), state_->root);
}

ssize_t PowerLoss::write(const fs::path&, std::size_t size, CallRef<ssize_t(std::size_t)> put) noexcept {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->powered()) return -1;
    }
    return put(size);
}

int PowerLoss::flush(const fs::path& target, FlushTarget kind, CallRef<int()> sync) noexcept {
    std::lock_guard lock(state_->mutex);
    if (!state_->powered()) return -1;
    try {
        state_->flushes.push_back({kind, target, state_->calls});
        if (++state_->flushCount == state_->flushToDrop ||
            (state_->dropWhere && state_->dropWhere(state_->flushes.back()))) {
            state_->cutAtNextMark = true;
            return 0;
        }
        const std::size_t asked = systemFlushes;
        const int rc = sync();
        if (rc == 0 && systemFlushes != asked) state_->flushed(target, kind);
        return rc;
    } catch (const std::exception& error) {
        state_->fault = std::string("a flush could not be followed: ") + error.what();
        errno = EIO;
        return -1;
    }
}

}  // namespace pole::test
