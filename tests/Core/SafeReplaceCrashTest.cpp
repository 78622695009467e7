// Kills a process that keeps replacing a file at random moments and checks that
// the file is always entirely one of the versions that were written.
#include "Core/Files.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

using namespace pole;
namespace fs = std::filesystem;

namespace {

std::string version(int n) { return std::string(4096 + n % 7 * 1000, static_cast<char>('a' + n % 26)); }

bool isSomeVersion(const std::string& content) {
    if (content.empty()) return false;
    const char c = content.front();
    for (int n = 0; n < 26 * 7; ++n) {
        if (version(n) == content) return true;
    }
    (void)c;
    return false;
}

TEST(SafeReplacement, SurvivesKillsAtRandomMoments) {
    test::TempDir dir;
    const fs::path target = dir / "settings.xml";
    writeFileAtomically(target, version(0));
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 1;; ++n) writeFileAtomically(target, version(n));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(isSomeVersion(test::readFile(target))) << "round " << round;
        // Killed writers may leave their sibling; it never replaces the target.
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path() != target) fs::remove(entry.path());
        }
    }
}

}  // namespace
