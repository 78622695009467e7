/*
 * Finds the children of a process by walking the numbered folders of /proc and comparing the
 * parent id in each stat file.
 */
#include "support/ChildProcesses.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace pole::test {

std::vector<pid_t> childProcessesOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    // An error while opening or advancing ends the walk, and the children found so far are
    // returned.
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        std::ifstream in(it->path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;  // gone meanwhile
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto close = stat.rfind(')');
        // In "12 (a) b) S 7" the last parenthesis leaves " S 7", so the state is S and the parent
        // 7.
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent) children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

}  // namespace pole::test
