/*
 * Appends one-line entries to a size-limited text file that several processes may share. An entry
 * goes from logDiagnostic through write, which takes the mutex, to writeLocked, which creates the
 * folder, takes the cross-process lock, builds the line, rotates the file if it would grow too
 * large and appends. The mutex guards the folder and name that configure can change, while the
 * lock file orders writers in different processes. Failures on the way end as false from write,
 * and logDiagnostic then turns to standard error.
 */
#include "Diagnostics/DiagnosticLog.h"

#include "Core/Clock.h"
#include "Core/Files.h"
#include "Diagnostics/DefaultLogFolder.h"
#include "Platform/CrossProcessLock.h"
#include "Version.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace pole {

namespace {

constexpr std::size_t kEntryLimit = 4'096;

// The name becomes part of the log and lock file names, so path separators and dots are refused.
bool isValidLogName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Creates the folder and its missing parents readable by this user only.
void createPrivateFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    // Walks up to the nearest existing ancestor. With only /a present, /a/b/logs collects
    // /a/b/logs and then /a/b, which the second loop creates in reverse order, parents first.
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(p, ec);
        if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("status", p, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) {
                throw fs::filesystem_error("create_directories", p, std::make_error_code(std::errc::not_a_directory));
            }
            break;
        }
        missing.push_back(p);
        // The root is its own parent, so the walk would not end without this check.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Another process may create the same folder between the check and this call, so EEXIST is
        // no failure.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            throw fs::filesystem_error("create_directories", *it, std::error_code(errno, std::generic_category()));
        }
    }
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    // Looks at a symbolic link itself, so a dangling link still counts as existing and is moved
    // along in a rotation.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) throw fs::filesystem_error("exists", path, ec);
    return fs::exists(status);
}

fs::path rotatedPath(const fs::path& current, int number) {
    fs::path rotated = current;
    rotated += "." + std::to_string(number);
    return rotated;
}

// Works from the oldest file down so that each target name is free before a rename. With 3 rotated
// files, .3 is removed, .2 becomes .3, .1 becomes .2 and the current file becomes .1. With 0 the
// current file is simply deleted. Failed removals are ignored, but a failed rename throws and the
// new line is not written.
void rotate(const fs::path& current, int rotatedFiles) {
    if (rotatedFiles < 1) {
        std::error_code ignored;
        fs::remove(current, ignored);
        return;
    }
    for (int i = rotatedFiles; i >= 2; --i) {
        std::error_code ignored;
        fs::remove(rotatedPath(current, i), ignored);
        const fs::path older = rotatedPath(current, i - 1);
        if (pathExists(older)) fs::rename(older, rotatedPath(current, i));
    }
    std::error_code ignored;
    fs::remove(rotatedPath(current, 1), ignored);
    fs::rename(current, rotatedPath(current, 1));
}

std::string lineHeader(const std::string& name) {
    const auto now = currentTime();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    const std::string version = programVersionText();
    char buffer[192];
    const int n = std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ [%s %s pid=%lu tid=%lu] ",
                                static_cast<unsigned>(utc.tm_year + 1900), static_cast<unsigned>(utc.tm_mon + 1),
                                static_cast<unsigned>(utc.tm_mday), static_cast<unsigned>(utc.tm_hour),
                                static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec),
                                static_cast<unsigned>(millis % 1000), name.c_str(), version.c_str(),
                                static_cast<unsigned long>(::getpid()), static_cast<unsigned long>(::gettid()));
    if (n < 0) return {};
    // snprintf returns the length the full text would have had, so it is capped at the 191
    // characters the buffer can hold.
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

bool appendAndFlush(const fs::path& path, const std::string& line) {
    // The mode 0600 counts only when the file is created. O_NOFOLLOW makes the open fail when the
    // log path itself is a symbolic link.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid()) return false;
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        // A write may take only part of the line, so the loop carries on from the first byte not
        // yet written.
        const ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    int rc;
    do {
        rc = ::fsync(fd.get());
    } while (rc != 0 && errno == EINTR);
    // Closed explicitly, and also after a failed fsync, so that an error reported by close makes
    // the result false.
    const bool closed = fd.close();
    return rc == 0 && closed;
}

}  // namespace

// Brings the limits into range: a size of 100 becomes 1,024, and file counts of -1 and 20 become 0
// and 8. The minimum size also keeps the subtraction in writeLocked from wrapping around.
DiagnosticLog::DiagnosticLog(fs::path folder, std::string name, std::size_t maximumSize, int rotatedFiles)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      maximumSize_(std::max(maximumSize, kMinimumMaximumSize)),
      rotatedFiles_(std::min(std::max(rotatedFiles, 0), kMaximumRotatedFiles)) {}

DiagnosticLog& DiagnosticLog::instance() {
    // Never destroyed: lines logged while other statics are torn down still work.
    static DiagnosticLog* log = new DiagnosticLog(defaultLogFolder(), "Orlantic");
    return *log;
}

void DiagnosticLog::configure(fs::path folder, std::string name) {
    // A write in progress finishes with the old folder and name before either changes.
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
    if (isValidLogName(name)) name_ = std::move(name);
}

fs::path DiagnosticLog::folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

std::string DiagnosticLog::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

bool DiagnosticLog::write(std::string_view entry) noexcept {
    try {
        // Taken inside the try block, because locking a mutex can throw and this method is
        // noexcept.
        std::lock_guard lock(mutex_);
        return writeLocked(entry);
    } catch (...) {
        return false;
    }
}

std::string DiagnosticLog::lockFileName(const std::string& logName) { return "ZUNO-VESK-Logging-" + logName + ".lock"; }

// The caller must hold mutex_.
bool DiagnosticLog::writeLocked(std::string_view entry) {
    if (folder_.empty()) return false;
    // The folder comes first: where there is no runtime folder the lock file
    // lives beside the log.
    createPrivateFolders(folder_);
    // Held until the function returns. If the size were read before locking, two processes could
    // both find the file full and rotate it twice.
    const CrossProcessLock crossProcess(lockFolder(folder_) / lockFileName(name_),
                                        std::chrono::milliseconds(kLockWaitMilliseconds));
    if (!crossProcess.owned()) return false;

    std::string line = lineHeader(name_);
    line += redactLogText(entry);
    line += "\r\n";
    // Cuts an overlong line to exactly the maximum size with its line end: at 1,024 bytes, 1,022
    // bytes of text and the two of the line end remain.
    if (line.size() > maximumSize_) {
        line.resize(maximumSize_ - 2);
        line += "\r\n";
    }

    const fs::path current = folder_ / (name_ + "-startup.log");
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(current, sizeError);
    // A missing file gives a size error and needs no rotation. With a maximum of 262,144, a file
    // of 262,000 bytes rotates for a line of 200 but not for one of 144, which fills it exactly.
    if (!sizeError && size + line.size() > maximumSize_) rotate(current, rotatedFiles_);

    return appendAndFlush(current, line);
}

std::string redactLogText(std::string_view text) {
    static constexpr std::string_view kMarkers[] = {"apikey=", "password=", "token=", "authorization:"};
    static constexpr std::string_view kRedacted = "[redacted]";

    const bool truncated = text.size() > kEntryLimit;
    std::string value(text.substr(0, kEntryLimit));
    for (const std::string_view marker : kMarkers) {
        std::size_t from = 0;
        for (;;) {
            // Made anew on each pass because a replacement shifts the text. Only ASCII letters
            // change, so positions found in the copy also hold in value.
            std::string lower = value;
            for (char& c : lower) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            const std::size_t at = lower.find(marker, from);
            if (at == std::string::npos) break;
            const std::size_t begin = at + marker.size();
            std::size_t end = value.find_first_of("\r\n;\"'", begin);
            if (end == std::string::npos) end = value.size();
            value.replace(begin, end - begin, kRedacted);
            // Continues behind the inserted text, so each pass moves forward and the loop ends.
            from = begin + kRedacted.size();
        }
    }

    std::string escaped;
    escaped.reserve(value.size() + 16);
    for (const char c : value) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
        // character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (byte < 0x20) {
            escaped += ' ';
        } else {
            escaped += c;
        }
    }
    // Added after the cut and the escaping, so the result can be longer than the entry limit.
    if (truncated) escaped += " [truncated]";
    return escaped;
}

std::string programVersionText() { return kProgramVersion; }

void logDiagnostic(std::string_view entry) noexcept {
    try {
        if (DiagnosticLog::instance().write(entry)) return;
        const std::string fallback = "VESK diagnostic could not be persisted: " + redactLogText(entry) + "\n";
        std::fputs(fallback.c_str(), stderr);
    } catch (...) {
        // Fixed text, because building the fallback string may be what threw.
        std::fputs("VESK diagnostic could not be persisted.\n", stderr);
    }
}

void logFailureCode(std::string_view context, std::uint32_t code, std::string_view message) noexcept {
    try {
        // Formatting can throw, hence the try block. Code 5 is written as code=0x00000005.
        logDiagnostic(fmt::format("{} code=0x{:08X} {}", context, code, message));
    } catch (...) {
        std::fputs("VESK diagnostic could not be persisted.\n", stderr);
    }
}

void configureLogging(const fs::path& dataFolder, const std::string& name) {
    // An empty folder is passed on as it is, since appending to it would give the relative path
    // "logs" and leave logging on.
    DiagnosticLog::instance().configure(dataFolder.empty() ? fs::path() : dataFolder / "logs", name);
}

}  // namespace pole
