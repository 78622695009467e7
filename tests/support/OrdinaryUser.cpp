#include "support/OrdinaryUser.h"

#include "support/ChildOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace pole::test {

namespace {

constexpr uid_t kNobody = 65534;
// The child's exit status when it could not become the ordinary user.
constexpr int kUnavailable = 77;

}  // namespace

bool runsAsOrdinaryUser() {
    if (::geteuid() != 0) return true;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Everything the child needs is made before the fork: after it, the child
    // of a process with threads may only make system calls.
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // The program by its own name: the child, no longer root, may not read
    // what /proc shows of a process that was.
    std::error_code unknown;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", unknown).string();
    if (unknown) {
        ADD_FAILURE() << "cannot name the test program: " << unknown.message();
        return false;
    }
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork";
        return false;
    }
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        // The groups first, while the process may still change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(kUnavailable);
        }
        ::execv(program.c_str(), arguments);
        ::_exit(kUnavailable);
    }
    ::close(output[1]);
    const auto [text, status] = collectChild(output[0], child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kUnavailable) {
        // A lambda: the skip returns from where it stands.
        [] { GTEST_SKIP() << "cannot run as an ordinary user here"; }();
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as the ordinary user:\n" << text;
    // A child that found nothing to run ran nothing.
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
    return false;
}

}  // namespace pole::test
