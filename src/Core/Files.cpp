/*
 * Does the program's low-level file work: opening, bounded reading, flushing and replacing whole
 * files. A replacement is written to a temporary beside the target, flushed, renamed over it and
 * made lasting by flushing the folder, in that order. Writes and flushes pass through the current
 * FileWriter. Descriptors are held by FileDescriptor, so early returns and exceptions close them.
 * The lower helpers report through return values and errno, which the higher ones turn into
 * exceptions.
 */
#include "Core/Files.h"

#include "Core/FileWriter.h"
#include "Core/Guid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace pole {

namespace {
constexpr const char* kCannotSave = "Cannot save output. Close any viewer using the file and check folder permissions.";

// A signal can interrupt fsync before it is done, which is no failure of the disk, so it is
// repeated.
int fsyncRetry(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}
}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and go on holding its
    // number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

bool FileDescriptor::close() noexcept {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    // Forgotten even when close fails: the number may by then belong to another file, which a
    // second close would hit.
    fd_ = -1;
    return rc == 0;
}

// Answers 0 or the errno of the failed creation, EEXIST when the name is taken. The new file stays
// empty and is closed on return.
int createNewFile(const fs::path& path, unsigned mode) noexcept {
    // O_EXCL: an existing file (or link) is never opened, let alone changed.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    return fd.valid() ? 0 : errno;
}

bool writeAll(int fd, const fs::path& file, const void* data, std::size_t size) noexcept {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        // The lambda refers to `next`, so each round starts at the first byte not yet written. A
        // short write is no failure: 60 of 100 bytes leaves a second round of 40. Size 0 succeeds
        // without a call.
        const ssize_t n = currentFileWriter().write(file, size, [&](std::size_t count) -> ssize_t {
            ssize_t written;
            do {
                written = ::write(fd, next, count);
            } while (written < 0 && errno == EINTR);
            return written;
        });
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;  // no progress: never loop for ever
            return false;
        }
        next += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

int syncFile(int fd, const fs::path& file) noexcept {
    return currentFileWriter().flush(file, FlushTarget::File, [fd] { return fsyncRetry(fd); });
}

int syncFolder(int fd, const fs::path& folder) noexcept {
    return currentFileWriter().flush(folder, FlushTarget::Folder, [fd] { return fsyncRetry(fd); });
}

namespace {

// makeTempSibling's parts of a name: its stem and its extension.
std::pair<std::string, std::string> stemAndExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts, so "a.tar.gz" gives "a.tar" and ".gz". A leading dot starts no
    // extension: ".profile" is all stem.
    if (name != "." && name != ".." && dot != std::string::npos && dot != 0) {
        return {name.substr(0, dot), name.substr(dot)};
    }
    return {name, {}};
}

constexpr std::size_t kGuidLength = 38;  // "{8-4-4-4-12}"

// The name without SQLite's side-file suffix, when it has one.
std::string_view withoutSidecarSuffix(std::string_view name) {
    for (const std::string_view suffix : {"-journal", "-wal", "-shm"}) {
        if (name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

// Whether the name is the target's temporary: "stem-{GUID}ext" (with a side
// file's suffix) or "name.{GUID}.tmp".
bool isTemporaryOf(std::string_view name, const std::string& targetName) {
    const auto [stem, extension] = stemAndExtension(targetName);
    const std::string_view base = withoutSidecarSuffix(name);
    // The length is compared first, which keeps the index and the substring below in range. For
    // "report.db" it must be 6 + 1 + 38 + 3 = 48.
    if (base.size() == stem.size() + 1 + kGuidLength + extension.size() && base.starts_with(stem) &&
        base[stem.size()] == '-' && base.ends_with(extension) &&
        isGuidText(std::string(base.substr(stem.size() + 1, kGuidLength)))) {
        return true;
    }
    return name.size() == targetName.size() + 1 + kGuidLength + 4 && name.starts_with(targetName) &&
           name[targetName.size()] == '.' && name.ends_with(".tmp") &&
           isGuidText(std::string(name.substr(targetName.size() + 1, kGuidLength)));
}

}  // namespace

fs::path makeTempSibling(const fs::path& target) {
    const std::string guid = newGuidText();
    const auto [stem, extension] = stemAndExtension(target.filename().string());
    // Same folder, hence normally the same file system, which rename() needs. The extension is
    // kept for code that goes by it.
    return target.parent_path() / (stem + "-" + guid + extension);
}

fs::path makeTempOutputName(const fs::path& output) { return fs::path(output.native() + "." + newGuidText() + ".tmp"); }

bool isTemporaryOutputName(std::string_view fileName) {
    // "name.{GUID}.tmp"
    if (fileName.ends_with(".tmp") && fileName.size() > kGuidLength + 5) {
        const std::string_view guid = fileName.substr(fileName.size() - 4 - kGuidLength, kGuidLength);
        if (fileName[fileName.size() - 5 - kGuidLength] == '.' && isGuidText(std::string(guid))) return true;
    }
    // "stem-{GUID}" and an extension without a dot of its own
    const std::string_view base = withoutSidecarSuffix(fileName);
    // The last "{" is taken, so a stem may contain braces itself. It needs a "-" before it and 38
    // characters from it on.
    const std::size_t open = base.rfind('{');
    if (open == std::string_view::npos || open == 0 || base[open - 1] != '-' || base.size() < open + kGuidLength) {
        return false;
    }
    const std::string_view rest = base.substr(open + kGuidLength);
    return isGuidText(std::string(base.substr(open, kGuidLength))) &&
           (rest.empty() || (rest.front() == '.' && rest.find('.', 1) == std::string_view::npos));
}

std::string withReason(std::string sentence, int error) {
    // errno 0 means that no cause is known. Otherwise "Cannot save." becomes "Cannot save. Reason:
    // ...", with a full stop added first if the sentence has none.
    if (error == 0) return sentence;
    return sentence + (sentence.ends_with('.') ? " " : ". ") + "Reason: " + std::strerror(error) + ".";
}

void removeStaleTemporaries(const fs::path& target) noexcept {
    try {
        const std::string targetName = target.filename().string();
        // Without a file name there is no stem to match.
        if (targetName.empty()) return;
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        std::error_code error;
        // An unreadable folder or a failed step ends the loop quietly, as cleaning up must not
        // stop the write that follows.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (!isTemporaryOf(name, targetName)) continue;
            // symlink_status: a link is never followed, let alone removed.
            std::error_code ignored;
            if (!fs::is_regular_file(fs::symlink_status(entry->path(), ignored))) continue;
            fs::remove(entry->path(), ignored);
        }
    } catch (...) {
        // Leftovers stay; the write itself goes on.
    }
}

void flushFile(const fs::path& path) {
    // Neither O_CREAT nor O_TRUNC: the contents stay as they are, and a missing file is an error.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid()) throw std::runtime_error("Cannot flush output file.");
    if (syncFile(fd.get(), path) != 0) throw std::runtime_error("Cannot flush output file.");
}

void flushFolder(const fs::path& folder) {
    // A bare file name such as "a.txt" has an empty parent path, which stands for the working
    // directory.
    const fs::path target = folder.empty() ? fs::path(".") : folder;
    FileDescriptor fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) throw std::runtime_error("Cannot flush output file.");
    if (syncFolder(fd.get(), target) != 0) throw std::runtime_error("Cannot flush output file.");
}

void createPrivateDirectories(const fs::path& folder) {
    std::vector<fs::path> missing;
    // Climbs from the folder to the first directory that exists and gathers the missing ones,
    // deepest first. For /a/b/c with only /a present that is /a/b/c, then /a/b; the second loop
    // runs backwards, so that each parent is made before its child.
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(p, ec);
        if (status.type() == fs::file_type::not_found) {
            missing.push_back(p);
        } else if (ec) {
            throw fs::filesystem_error("create_directories", p, ec);
        } else if (!fs::is_directory(status)) {
            throw fs::filesystem_error("create_directories", p, std::make_error_code(std::errc::not_a_directory));
        } else {
            break;
        }
        // The root is its own parent, so the climb would not end there by itself.
        if (p == p.parent_path()) break;
    }
    std::vector<fs::path> made;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            // Saved at once, because the is_directory() call may change errno.
            const int error = errno;
            std::error_code ignored;
            if (error == EEXIST && fs::is_directory(*it, ignored)) continue;  // made meanwhile by another
            throw fs::filesystem_error("create_directories", *it, std::error_code(error, std::generic_category()));
        }
        made.push_back(*it);
    }
    // A new folder's name lives in its parent: without this flush a power
    // loss could take the folder, and all that was flushed inside it, away.
    for (const fs::path& folder : made) flushFolder(folder.parent_path());
}

void writeConfigurationFile(const fs::path& path, std::string_view bytes) {
    // Tested before the open, which truncates: too large a text leaves an existing file untouched.
    if (bytes.size() > kConfigurationFileLimit) {
        throw std::runtime_error(kConfigurationTooLarge);
    }
    // O_NONBLOCK: a FIFO planted under the name fails at once instead of
    // waiting for a reader; only a regular file is written.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !writeAll(fd.get(), path, bytes.data(), bytes.size())) {
        throw std::runtime_error("Cannot write configuration.");
    }
    // The flush needs the open descriptor, so it comes before close(), whose result is tested
    // because a write error may show only there.
    if (syncFile(fd.get(), path) != 0) throw std::runtime_error("Cannot flush output file.");
    if (!fd.close()) throw std::runtime_error("Cannot write configuration.");
}

void replaceFile(const fs::path& source, const fs::path& target) {
    // rename() swaps the name in one step, so a reader finds the old file or the new one. If the
    // folder flush then throws, the target already holds the new contents.
    if (::rename(source.c_str(), target.c_str()) != 0) throw std::runtime_error(kCannotSave);
    flushFolder(target.parent_path());
}

void writeFileAtomically(const fs::path& target, std::string_view bytes) {
    const fs::path temp = makeTempSibling(target);
    try {
        // The bytes must be on disk before the rename; otherwise a power loss could leave the
        // target's name on an incomplete file.
        writeConfigurationFile(temp, bytes);  // flushed
        replaceFile(temp, target);
    } catch (...) {
        // Does no harm when the rename has already happened: the temporary's name is then gone,
        // and a missing file is ignored.
        removeWithSidecars(temp);
        throw;
    }
}

void removeWithSidecars(const fs::path& path) noexcept {
    if (path.empty()) return;
    // One error code serves all the removals, so a file that is absent or cannot be removed does
    // not keep the others from being tried.
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(fs::path(path.native() + "-wal"), ignored);
    fs::remove(fs::path(path.native() + "-shm"), ignored);
    // A write that failed inside a transaction leaves the rollback journal.
    fs::remove(fs::path(path.native() + "-journal"), ignored);
}

std::string readFileBounded(const fs::path& path) {
    OpenFailure failure = OpenFailure::none;
    const FileDescriptor fd = openRegularFile(path, &failure);
    // Only a file that could not be opened is named in the message; one that is not regular gets
    // the general sentence below.
    if (failure == OpenFailure::cannotOpen) throw std::runtime_error("Cannot read " + pathToUtf8(path.filename()));
    if (!fd.valid()) throw std::runtime_error("Cannot read configuration.");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw std::runtime_error("Cannot read configuration.");
    // Refuses a large file before reading it. The limit is passed to readOpenFile() as well,
    // because the file may grow after this test.
    if (static_cast<unsigned long long>(info.st_size) > kConfigurationFileLimit) {
        throw std::runtime_error(kConfigurationTooLarge);
    }
    const std::optional<FileBytes> read = readOpenFile(fd.get(), kConfigurationFileLimit);
    if (!read) throw std::runtime_error("Cannot read configuration.");
    if (read->tooLarge) throw std::runtime_error(kConfigurationTooLarge);
    return read->bytes;
}

FileDescriptor openRegularFile(const fs::path& path, OpenFailure* failure) noexcept {
    OpenFailure ignored = OpenFailure::none;
    OpenFailure& outcome = failure != nullptr ? *failure : ignored;
    // Set in advance, so that the early returns for a failed open, fstat or fcntl report it
    // without a line of their own.
    outcome = OpenFailure::cannotOpen;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the type is tested
    // afterwards on the open descriptor, so the name cannot be switched in between.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return FileDescriptor();
    if (!S_ISREG(info.st_mode)) {
        outcome = OpenFailure::notRegular;
        return FileDescriptor();
    }
    // A regular file ignores the flag; clearing it keeps later reads ordinary.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return FileDescriptor();
    outcome = OpenFailure::none;
    return fd;
}

// Reads from the descriptor's current position to the end. No value means that a read failed; an
// empty file gives empty bytes.
std::optional<FileBytes> readOpenFile(int fd, std::size_t limit) {
    FileBytes result;
    char piece[65536];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return result;
        // Exactly the limit is accepted. The piece that would pass it is not added: with a limit
        // of 100000, pieces of 65536 and 40000 bytes give tooLarge and the first 65536 bytes.
        if (result.bytes.size() + static_cast<std::size_t>(n) > limit) {
            result.tooLarge = true;
            return result;
        }
        result.bytes.append(piece, static_cast<std::size_t>(n));
    }
}

fs::path normalizedOutputPath(const fs::path& path) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    fs::path folder = absolute.parent_path();
    const fs::path name = absolute.filename();
    // Links are resolved in the folder only, and the last name stays as given, so a link there is
    // not followed. Parts that do not exist yet are allowed. A path ending in "/" has no file name
    // and gives the folder alone.
    folder = fs::weakly_canonical(folder);
    return name.empty() ? folder : folder / name;
}

bool isSameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    // Device and inode together identify a file, so hard links and symbolic links to it count as
    // the same. The paths are compared only when either file cannot be examined, such as an output
    // not yet made.
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    // File names are case-sensitive here: "Other.txt" and "other.txt" are two files.
    return normalizedOutputPath(a).native() == normalizedOutputPath(b).native();
}

// A POSIX path is a plain byte string, so neither direction converts or checks the encoding.
std::string pathToUtf8(const fs::path& path) { return path.string(); }

fs::path pathFromUtf8(std::string_view text) { return fs::path(std::string(text)); }

}  // namespace pole
