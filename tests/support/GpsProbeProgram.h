#pragma once

#include "support/ChildProcesses.h"

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace pole::test {

// The stand-in for the program's port probe (tests/Devices/FakeGpsProbe.cpp),
// built into the build's one output folder; a test that runs it depends on
// the fake_gps_probe target. ORLANTIC_FAKE_PROBE tells it what ports do.
inline std::filesystem::path fakeGpsProbeProgram() {
    const char* bin = std::getenv("ORLANTIC_BIN_DIR");
    if (bin == nullptr) throw std::runtime_error("ORLANTIC_BIN_DIR is not set");
    return std::filesystem::path(bin) / "fake_gps_probe";
}

// A clock for a port scan's time limit on which no probe can run out of time
// while it may still be working, however busy the machine: it stands still
// while any probe of this process runs a port that ORLANTIC_FAKE_PROBE does
// not tell to hang, and jumps an hour on, for good, once all that are left
// hang. The hanging probes are then over their time at once.
inline std::function<std::chrono::steady_clock::time_point()> hangingProbeClock() {
    struct State {
        std::chrono::steady_clock::time_point time = std::chrono::steady_clock::now();
        bool jumped = false;
    };
    auto state = std::make_shared<State>();
    return [state] {
        if (state->jumped) return state->time;
        const char* script = std::getenv("ORLANTIC_FAKE_PROBE");
        const std::string hangs = script != nullptr ? script : "";
        const auto children = childProcessesOf(::getpid());
        bool allHang = !children.empty();
        for (const pid_t child : children) {
            // "PROGRAM\0--gps-scan-probe\0PORT\0BAUD\0"
            std::ifstream file("/proc/" + std::to_string(child) + "/cmdline", std::ios::binary);
            const std::string line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            const auto probe = line.find(std::string("--gps-scan-probe") + '\0');
            const std::string port = probe == std::string::npos ? "" : std::string(line.c_str() + probe + 17);
            if (port.empty() || (";" + hangs).find(";" + port + "=hang") == std::string::npos) allHang = false;
        }
        if (allHang) {
            state->time += std::chrono::hours(1);
            state->jumped = true;
        }
        return state->time;
    };
}

}  // namespace pole::test
