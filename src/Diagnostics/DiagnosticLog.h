#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace pole {

// The start-up and background-event log: one text file per data folder,
// rotated by size, shared by every process of the program that uses the same
// log name. Writing never throws and never shows anything to the user.
class DiagnosticLog {
public:
    static constexpr std::size_t kDefaultMaximumSize = 262'144;
    static constexpr std::size_t kMinimumMaximumSize = 1'024;
    static constexpr int kDefaultRotatedFiles = 3;
    static constexpr int kMaximumRotatedFiles = 8;
    // How long a writer waits for another process's line before dropping its own.
    static constexpr int kLockWaitMilliseconds = 500;

    // An empty folder turns logging off. The maximum size is raised to 1,024
    // bytes and the rotated file count lowered to 8 where needed.
    DiagnosticLog(std::filesystem::path folder, std::string name, std::size_t maximumSize = kDefaultMaximumSize,
                  int rotatedFiles = kDefaultRotatedFiles);

    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // The process-wide log, created on first use in the default data folder's
    // "logs" folder under the name "Orlantic".
    static DiagnosticLog& instance();

    // The lock file that serialises the writers of one log name:
    // "ZUNO-VESK-Logging-<name>.lock" in the lock folder (Platform/CrossProcessLock.h),
    // which is the log folder where there is no private runtime folder.
    static std::string lockFileName(const std::string& logName);

    // Always replaces the folder; replaces the name only when it is 1 to 64
    // characters of A-Z, a-z, 0-9, "-" and "_".
    void configure(std::filesystem::path folder, std::string name);

    // Appends one line and flushes it to disk; false when the line could not be
    // written completely (logging off, lock not obtained, any file failure).
    bool write(std::string_view entry) noexcept;

    std::filesystem::path folder() const;
    std::string name() const;

private:
    bool writeLocked(std::string_view entry);

    mutable std::mutex mutex_;
    std::filesystem::path folder_;
    std::string name_;
    std::size_t maximumSize_;
    int rotatedFiles_;
};

// Writes one entry to the process-wide log; when it cannot be written the
// redacted entry goes to standard error instead. Never throws.
void logDiagnostic(std::string_view entry) noexcept;

// Logs "<context> code=0x%08lX <message>".
void logFailureCode(std::string_view context, std::uint32_t code, std::string_view message) noexcept;

// Points the process-wide log at the "logs" folder of the data folder (an
// empty data folder turns logging off) under the given name.
void configureLogging(const std::filesystem::path& dataFolder, const std::string& name);

// Cuts the entry to 4,096 bytes, replaces the values after "apikey=",
// "password=", "token=" and "authorization:" (any letter case) with
// "[redacted]", and writes line breaks as "\n"/"\r" and other control
// characters as blanks, so that one entry is always one line.
std::string redactLogText(std::string_view text);

// The program's version text, from the build.
std::string programVersionText();

}  // namespace pole
