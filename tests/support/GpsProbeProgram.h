#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pole::test {

// The stand-in for the program's port probe (tests/Devices/FakeGpsProbe.cpp),
// built into the build's one output folder; a test that runs it depends on
// the fake_gps_probe target. ORLANTIC_FAKE_PROBE tells it what ports do.
inline std::filesystem::path fakeGpsProbeProgram() {
    const char* bin = std::getenv("ORLANTIC_BIN_DIR");
    if (bin == nullptr) throw std::runtime_error("ORLANTIC_BIN_DIR is not set");
    return std::filesystem::path(bin) / "fake_gps_probe";
}

}  // namespace pole::test
