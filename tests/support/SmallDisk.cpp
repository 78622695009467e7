/*
 * Runs the current test a second time in a forked child that sees a tmpfs of a chosen size. The
 * parent prepares all strings, forks and collects the output, while the child enters new
 * namespaces, mounts the tmpfs and executes the same program filtered to that one test. An
 * environment variable carries the folder to the second run, and its presence is how the test body
 * tells the two runs apart. The other functions measure a file system, fill it and choose where
 * writes should run out.
 */
#include "support/SmallDisk.h"

#include "support/ChildOutput.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

namespace pole::test {

namespace {

constexpr const char* kVariable = "ORLANTIC_SMALL_DISK";
// The child's exit status when it could not make its namespace or mount.
constexpr int kUnavailable = 77;

// Runs in the forked child, so it keeps to plain calls that allocate nothing. A short write counts
// as failure, because the kernel takes an id map in one write only.
bool writeProcFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto size = static_cast<ssize_t>(std::strlen(text));
    const bool written = ::write(fd, text, static_cast<std::size_t>(size)) == size;
    ::close(fd);
    return written;
}

}  // namespace

std::optional<std::filesystem::path> smallDiskFolder() {
    const char* folder = std::getenv(kVariable);
    if (folder == nullptr || *folder == '\0') return std::nullopt;
    return std::filesystem::path(folder);
}

void runOnSmallDisk(std::size_t bytes) {
    const TempDir mountPoint;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Everything the child needs is made before the fork: after it, the child
    // of a process with threads may only make system calls.
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // Maps the user's id to itself for a range of one, as in "1000 1000 1". The ids are read here
    // because they show as the overflow id between unshare() and the writing of the maps.
    const std::string uidMap = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1";
    const std::string folder = mountPoint.path().string();
    const std::string program = "/proc/self/exe";
    const std::string variable = std::string(kVariable) + "=" + folder;
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    // The array only borrows its strings, so variable must live until execve().
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    int output[2];
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        // The order matters: setgroups has to be denied before an unprivileged process may write
        // gid_map, and mount() needs the rights that the new user namespace gives. The mount
        // disappears with the namespace, so nothing unmounts it.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", uidMap.c_str()) ||
            !writeProcFile("/proc/self/gid_map", gidMap.c_str()) ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            ::_exit(kUnavailable);
        }
        ::execve(program.c_str(), arguments, environment.data());
        ::_exit(127);
    }
    ::close(output[1]);
    const auto [text, status] = collectChild(output[0], child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kUnavailable) {
        GTEST_SKIP() << "no user namespace for a small disk here";
    }
    // A child ended by a signal fails here too, as does a failed execve() with its status 127.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "on a disk of " << bytes << " bytes:\n" << text;
}

std::size_t freeBytes(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) throw std::runtime_error("statvfs " + path.string());
    return static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
}

void fillDisk(const std::filesystem::path& file, std::size_t left) {
    const std::size_t available = freeBytes(file.parent_path());
    if (available <= left) return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + file.string());
    // Reserves real blocks, where merely setting the length would leave a sparse file. The error
    // comes back as the result, not in errno.
    const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(available - left));
    ::close(fd);
    if (rc != 0) throw std::runtime_error("cannot fill the disk: " + std::string(std::strerror(rc)));
}

// For a total of 100 and a spread of 4 this gives 0, 20, 40, 60, 80 and 99. For a total of 3 the
// set merges duplicates to 0, 1 and 2, and a total of 0 gives just 0.
std::vector<std::size_t> failurePoints(std::size_t total, std::size_t spread) {
    std::set<std::size_t> points{0};
    for (std::size_t k = 1; k <= spread; ++k) points.insert(total * k / (spread + 1));
    if (total > 0) points.insert(total - 1);
    std::erase_if(points, [&](std::size_t point) { return point >= total && total > 0; });
    return {points.begin(), points.end()};
}

}  // namespace pole::test
