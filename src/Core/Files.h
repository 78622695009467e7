#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// Whole-file reads and configuration writes are bounded to 24 MiB.
inline constexpr std::size_t kConfigurationFileLimit = 25'165'824;
inline constexpr const char* kConfigurationTooLarge = "Configuration file is too large.";

// A path beside the target: its stem, a hyphen, a new GUID text and its extension
// (inspections.sqlite3 -> inspections-{GUID}.sqlite3). Creates nothing.
std::filesystem::path makeTempSibling(const std::filesystem::path& target);

// Creates an empty file with the mode (less the umask) when nothing stands at
// the path; an existing file or link is never opened. Answers 0, or the errno
// of the failed creation (EEXIST when something is there already): a database
// created this way before SQLite opens it keeps the reason a failed creation
// had, which SQLite's own read-only retry would replace ("No such file or
// directory" for a folder the user may not write).
int createNewFile(const std::filesystem::path& path, unsigned mode) noexcept;

// Writes every byte to the open file through the current writer, retrying
// interrupted and short writes; false with errno set when a write fails.
bool writeAll(int fd, const std::filesystem::path& file, const void* data, std::size_t size) noexcept;

// fsync of an open file, or of an open folder, through the current writer,
// retried when interrupted: 0, or -1 with errno set.
int syncFile(int fd, const std::filesystem::path& file) noexcept;
int syncFolder(int fd, const std::filesystem::path& folder) noexcept;

// fsync of an existing file. Throws "Cannot flush output file.".
void flushFile(const std::filesystem::path& path);

// fsync of a folder, so that a rename inside it survives a power loss.
// Throws "Cannot flush output file.".
void flushFolder(const std::filesystem::path& folder);

// Creates the folder and its missing ancestors, each new one readable by its
// user only (0700) and its name flushed to disk in its parent; folders that
// exist already are left as they are. Throws
// std::filesystem::filesystem_error ("create_directories"), or "Cannot flush
// output file.".
void createPrivateDirectories(const std::filesystem::path& folder);

// Creates or truncates the file, writes exactly the bytes and flushes them.
void writeConfigurationFile(const std::filesystem::path& path, std::string_view bytes);

// Moves a complete, flushed file over the target (rename(2)) and flushes the
// target's folder. Throws "Cannot save output. Close any viewer using the file
// and check folder permissions." when the move fails.
void replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes a flushed temporary sibling and moves it over the target: the target
// is always either the old file or the complete new one.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The sentence followed by the system's reason for an errno, in its words:
// "Cannot write restored image/drawing. Reason: No space left on device."; the
// sentence alone for errno 0.
std::string withReason(std::string sentence, int error);

// Deletes the file and its "-wal", "-shm" and "-journal" side files; never throws.
void removeWithSidecars(const std::filesystem::path& path) noexcept;

// The temporary file that the report and timesheet PDFs are written into
// beside their output: the output's name, ".", a new GUID text and ".tmp".
std::filesystem::path makeTempOutputName(const std::filesystem::path& output);

// Whether a file name is one this program gives the temporary files it writes
// an output through: a stem, "-", a GUID text and an extension (makeTempSibling),
// with or without SQLite's "-journal", "-wal" or "-shm"; or a name, ".", a GUID
// text and ".tmp" (makeTempOutputName). The file pickers leave them out.
bool isTemporaryOutputName(std::string_view fileName);

// Removes what writes to the target that never finished left beside it (a
// program killed half-way): the temporary files of exactly the target's names
// above, with their side files. Only regular files go, never a link or what it
// leads to, and nothing else in the folder is touched; failures are ignored.
void removeStaleTemporaries(const std::filesystem::path& target) noexcept;

// The whole file, at most 24 MiB. Throws "Cannot read <file name>",
// "Configuration file is too large." or "Cannot read configuration.".
std::string readFileBounded(const std::filesystem::path& path);

// Absolute, lexically normal path whose existing folders are resolved against
// the file system (links, real spelling); the file itself need not exist.
std::filesystem::path normalizedOutputPath(const std::filesystem::path& path);

// True when both paths name the same file: where both exist, the same device
// and inode; otherwise the same normalised path, byte for byte.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A path as UTF-8 text, and back.
std::string pathToUtf8(const std::filesystem::path& path);
std::filesystem::path pathFromUtf8(std::string_view text);

// Closes a POSIX file descriptor when it leaves scope.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports whether close succeeded.
    bool close() noexcept;

private:
    int fd_ = -1;
};

// Opens an existing file for reading without waiting and only when it is a
// regular file (links are followed): a FIFO or device standing where a file
// belongs would otherwise hold the program up for good in open() or read().
// An invalid descriptor when the file cannot be opened (errno then tells why)
// or is no regular file; failure, when given, says which.
enum class OpenFailure { none, cannotOpen, notRegular };
FileDescriptor openRegularFile(const std::filesystem::path& path, OpenFailure* failure = nullptr) noexcept;

// The rest of an open file, read up to its end. nullopt when a read fails;
// tooLarge is set (and the bytes read so far returned) when the file holds
// more than limit bytes.
struct FileBytes {
    std::string bytes;
    bool tooLarge = false;
};
std::optional<FileBytes> readOpenFile(int fd, std::size_t limit);

}  // namespace pole
