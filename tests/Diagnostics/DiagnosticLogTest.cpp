#include "Diagnostics/DefaultLogFolder.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Version.h"
#include "support/FixedClock.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole {
namespace {

using test::readFile;
using test::TempDir;

// Every test gets its own runtime folder, so that lock files of parallel test
// runs never meet.
class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old != nullptr) oldRuntime_ = old;
        hadRuntime_ = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntime_) {
            ::setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    TempDir runtime_;
    TempDir data_;

private:
    std::string oldRuntime_;
    bool hadRuntime_ = false;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));  // an unterminated tail: a broken line
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

const std::regex& headerPattern() {
    static const std::regex pattern(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{3})Z \[([A-Za-z0-9_-]+) ([^ ]+) pid=(\d+) tid=(\d+)\] (.*)$)");
    return pattern;
}

TEST_F(DiagnosticLogTest, WritesOneHeaderedLinePerEntry) {
    DiagnosticLog log(data_ / "logs", "Orlantic");
    using namespace std::chrono_literals;
    test::FixedClock clock(test::utc(2024y / std::chrono::March / 10, 6h + 59min + 59s + 999ms));
    ASSERT_TRUE(log.write("Start-up began\nsecond line apikey=SECRET;rest"));
    clock.advance(1ms);
    ASSERT_TRUE(log.write("again"));

    // The file is the folder joined with the name and "-startup.log".
    const std::string text = readFile(data_ / "logs" / "Orlantic-startup.log");
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto lines = splitLines(text);
    ASSERT_EQ(lines.size(), 2u);

    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, headerPattern())) << lines[0];
    EXPECT_EQ(m[8], "Orlantic");
    EXPECT_EQ(m[9], kProgramVersion);
    // major.minor.build.revision, four numbers of 16 bits each.
    const std::string version = m[9];
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(version, parts, std::regex(R"((\d{1,5})\.(\d{1,5})\.(\d{1,5})\.(\d{1,5}))")))
        << version;
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_LE(std::stoi(parts[i]), 65535) << version;
    EXPECT_EQ(m[10], std::to_string(::getpid()));
    EXPECT_EQ(m[11], std::to_string(::gettid()));
    EXPECT_EQ(m[12], "Start-up began\\nsecond line apikey=[redacted];rest");
    // The time of the entry in UTC, to the millisecond.
    EXPECT_EQ(lines[0].substr(0, 25), "2024-03-10T06:59:59.999Z ");
    ASSERT_TRUE(std::regex_match(lines[1], m, headerPattern()));
    EXPECT_EQ(m[12], "again");
    EXPECT_EQ(lines[1].substr(0, 25), "2024-03-10T07:00:00.000Z ");

    // The log folder is private to the user.
    struct stat info {};
    ASSERT_EQ(::stat((data_ / "logs").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The lock file lives in the runtime folder, not beside the log.
    EXPECT_TRUE(fs::exists(runtime_ / "ZUNO-VESK-Logging-Orlantic.lock"));
}

TEST_F(DiagnosticLogTest, ConfigureAlwaysMovesTheFolderButKeepsAnInvalidName) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"Other", true},
        {"a", true},
        {std::string(64, 'x'), true},
        {"A-z_0-9", true},
        {std::string(65, 'x'), false},
        {"", false},
        {"with blank", false},
        {"dot.name", false},
        {"slash/name", false},
        {"caf\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        DiagnosticLog log(data_ / "first", "Orlantic");
        log.configure(data_ / "second", c.name);
        EXPECT_EQ(log.folder(), data_ / "second") << c.name;
        EXPECT_EQ(log.name(), c.accepted ? c.name : "Orlantic") << c.name;
    }
}

TEST_F(DiagnosticLogTest, RotatesBeforeALineWouldPassTheMaximumSize) {
    DiagnosticLog log(data_.path(), "Rot", 1024, 3);
    const fs::path current = data_ / "Rot-startup.log";
    auto rotated = [&](int n) { return fs::path(current.string() + "." + std::to_string(n)); };

    // Each line is a little over 300 bytes: three fit in 1,024 bytes, a fourth does not.
    const std::string filler(220, 'f');
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(log.write("entry " + std::to_string(100 + i) + " " + filler));

    // 14 lines in files of three: current holds 2 (lines 12, 13), .1 lines 9-11,
    // .2 lines 6-8, .3 lines 3-5; lines 0-2 went with the old ".3".
    const std::vector<std::pair<fs::path, std::vector<int>>> expected{{current, {112, 113}},
                                                                      {rotated(1), {109, 110, 111}},
                                                                      {rotated(2), {106, 107, 108}},
                                                                      {rotated(3), {103, 104, 105}}};
    for (const auto& [path, numbers] : expected) {
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_LE(fs::file_size(path), 1024u) << path;
        const auto lines = splitLines(readFile(path));
        ASSERT_EQ(lines.size(), numbers.size()) << path;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[i], m, headerPattern())) << lines[i];
            EXPECT_EQ(m[12].str().substr(0, 9), "entry " + std::to_string(numbers[i])) << path;
        }
    }
    EXPECT_FALSE(fs::exists(rotated(4)));
}

TEST_F(DiagnosticLogTest, WithoutRotatedFilesTheFullFileIsDropped) {
    DiagnosticLog log(data_.path(), "Zero", 1024, 0);
    const std::string filler(400, 'z');
    ASSERT_TRUE(log.write("first " + filler));
    ASSERT_TRUE(log.write("second " + filler));
    ASSERT_TRUE(log.write("third " + filler));
    const fs::path current = data_ / "Zero-startup.log";
    const auto lines = splitLines(readFile(current));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("] third "), std::string::npos);
    EXPECT_FALSE(fs::exists(current.string() + ".1"));
}

TEST_F(DiagnosticLogTest, SizesAndCountsAreClamped) {
    // A maximum below 1,024 is raised: a 900-byte line is kept whole.
    DiagnosticLog small(data_ / "a", "Small", 10, 3);
    ASSERT_TRUE(small.write(std::string(900, 's')));
    EXPECT_EQ(splitLines(readFile(data_ / "a" / "Small-startup.log")).size(), 1u);
    EXPECT_GT(fs::file_size(data_ / "a" / "Small-startup.log"), 900u);

    // A count above 8 is lowered: rotated files stop at ".8".
    DiagnosticLog many(data_ / "b", "Many", 1024, 50);
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(many.write(std::string(900, 'm')));
    const std::string base = (data_ / "b" / "Many-startup.log").string();
    EXPECT_TRUE(fs::exists(base + ".8"));
    EXPECT_FALSE(fs::exists(base + ".9"));
}

TEST_F(DiagnosticLogTest, ALineLongerThanTheMaximumIsCutAndStillEndsTheLine) {
    DiagnosticLog log(data_.path(), "Cut", 1024, 3);
    ASSERT_TRUE(log.write(std::string(3000, 'x')));
    const std::string text = readFile(data_ / "Cut-startup.log");
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(1022), "\r\n");
}

TEST_F(DiagnosticLogTest, AnEmptyFolderTurnsLoggingOffAndEntriesGoToStandardError) {
    DiagnosticLog log({}, "Orlantic");
    EXPECT_FALSE(log.write("anything"));

    configureLogging({}, "Orlantic");
    EXPECT_TRUE(DiagnosticLog::instance().folder().empty());
    ::testing::internal::CaptureStderr();
    logDiagnostic("lost password=pw\nnext");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "VESK diagnostic could not be persisted: lost password=[redacted]\\nnext\n");
}

TEST_F(DiagnosticLogTest, ConfigureLoggingUsesTheLogsFolderOfTheDataFolder) {
    configureLogging(data_.path(), "Orlantic");
    EXPECT_EQ(DiagnosticLog::instance().folder(), data_ / "logs");
    logFailureCode("Window placement", 0x1F, "failed");
    logFailureCode("Weather", 0xDEADBEEFu, "timeout");
    logFailureCode("Zero", 0, "ok");
    const auto lines = splitLines(readFile(data_ / "logs" / "Orlantic-startup.log"));
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> entries;
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, headerPattern())) << line;
        entries.push_back(m[12]);
    }
    EXPECT_EQ(entries[0], "Window placement code=0x0000001F failed");
    EXPECT_EQ(entries[1], "Weather code=0xDEADBEEF timeout");
    EXPECT_EQ(entries[2], "Zero code=0x00000000 ok");
    configureLogging({}, "Orlantic");
}

TEST_F(DiagnosticLogTest, ALockHeldElsewhereDropsTheLineAfterHalfASecond) {
    configureLogging(data_.path(), "Orlantic");
    const fs::path lockPath = runtime_ / DiagnosticLog::lockFileName("Orlantic");
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    const auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    // On a thread of its own: a log that waited for the lock's holder would
    // wait for as long as the test holds it. The test's patience is far beyond
    // the half second, so only such a wait runs out of it.
    std::future<void> logged = std::async(std::launch::async, [] { logDiagnostic("blocked token=abc"); });
    const bool gaveUp = logged.wait_for(test::kPatience) == std::future_status::ready;
    const auto waited = std::chrono::steady_clock::now() - start;
    ::flock(fd, LOCK_UN);
    logged.wait();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gaveUp) << "the line waited for the lock's holder";
    EXPECT_EQ(err, "VESK diagnostic could not be persisted: blocked token=[redacted]\n");
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(data_ / "logs" / "Orlantic-startup.log"));

    ::close(fd);
    EXPECT_TRUE(DiagnosticLog::instance().write("free again"));
    configureLogging({}, "Orlantic");
}

// Which runtime folders count as private is the lock's own rule
// (tests/Platform/CrossProcessLockTest.cpp); here, the log's fallback.
TEST_F(DiagnosticLogTest, TheLockFileFallsBackToTheLogFolderWhenTheRuntimeFolderIsUnsafe) {
    const fs::path logFolder = data_ / "logs";
    TempDir open;
    fs::permissions(open.path(), fs::perms::all);
    for (const char* runtime : {static_cast<const char*>(nullptr), open.path().c_str()}) {
        if (runtime == nullptr) {
            ::unsetenv("XDG_RUNTIME_DIR");
        } else {
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        }
        fs::remove_all(logFolder);
        DiagnosticLog log(logFolder, "Fallback");
        ASSERT_TRUE(log.write("no private runtime folder"));
        EXPECT_TRUE(fs::exists(logFolder / "ZUNO-VESK-Logging-Fallback.lock"));
        EXPECT_FALSE(fs::exists(open / "ZUNO-VESK-Logging-Fallback.lock"));
    }
}

// Several processes write to one log at once, with rotation going on: every
// line arrives whole, with its writer's header, exactly once.
TEST_F(DiagnosticLogTest, ConcurrentProcessesWriteOnlyWholeLines) {
    constexpr int kProcesses = 6;
    constexpr int kLines = 35;
    constexpr std::size_t kMaximum = 4096;
    constexpr int kRotated = 8;
    // About 6 x 35 x 141 = 30 KB: less than nine nearly full files of 4 KiB,
    // so rotation moves lines around but deletes none.
    const fs::path folder = data_ / "logs";

    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            DiagnosticLog log(folder, "Shared", kMaximum, kRotated);
            int failures = 0;
            for (int i = 0; i < kLines; ++i) {
                if (!log.write("writer " + std::to_string(p) + " line " + std::to_string(i) + " " +
                               std::string(60, static_cast<char>('a' + p)))) {
                    ++failures;
                }
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    // A writer that waits longer than half a second for the lock drops its
    // line, as designed; on a loaded machine that can happen, so each child
    // reports how many of its lines it dropped.
    std::map<pid_t, int> writerOf;
    int dropped = 0;
    for (std::size_t p = 0; p < children.size(); ++p) {
        writerOf[children[p]] = static_cast<int>(p);
        int status = 0;
        ASSERT_EQ(::waitpid(children[p], &status, 0), children[p]);
        ASSERT_TRUE(WIFEXITED(status));
        dropped += WEXITSTATUS(status);
    }
    ASSERT_LT(dropped, kProcesses * kLines / 2) << "most lines must get through";

    std::map<std::pair<int, int>, int> seen;
    const fs::path current = folder / "Shared-startup.log";
    int files = 0;
    for (int n = 0; n <= kRotated; ++n) {
        const fs::path path = n == 0 ? current : fs::path(current.string() + "." + std::to_string(n));
        if (!fs::exists(path)) continue;
        ++files;
        EXPECT_LE(fs::file_size(path), kMaximum) << path;
        const std::string text = readFile(path);
        ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << path;
        for (const std::string& line : splitLines(text)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, headerPattern())) << line;
            const pid_t pid = std::stoi(m[10]);
            ASSERT_TRUE(writerOf.count(pid)) << line;
            const int writer = writerOf[pid];
            EXPECT_EQ(m[11], m[10]) << "single-threaded writers log their pid as tid";
            std::istringstream entry(m[12].str());
            std::string word, fill;
            int who = -1, number = -1;
            entry >> word >> who >> word >> number >> fill;
            EXPECT_EQ(who, writer) << line;
            EXPECT_EQ(fill, std::string(60, static_cast<char>('a' + writer))) << line;
            ++seen[{who, number}];
        }
    }
    EXPECT_GE(files, 3) << "the test must exercise rotation";
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kLines - dropped));
    for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key.first << "/" << key.second;
}

}  // namespace
}  // namespace pole

namespace pole {
namespace {

TEST(DefaultLogFolder, IsTheLogsFolderOfTheDefaultDataFolder) {
    TempDir home;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    EXPECT_EQ(defaultLogFolder(), home / "Haldrin" / "Orlantic" / "logs");
    if (old != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
}  // namespace pole
