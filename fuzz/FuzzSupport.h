#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Helpers shared by the fuzz targets.
namespace pole::fuzz {

// The input as text.
inline std::string inputText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the input to a file of this name in the process's own folder under
// /dev/shm (or $TMPDIR when /dev/shm is missing), replacing the last run's,
// and returns its path. For readers that only take a path.
std::filesystem::path writeInput(const std::uint8_t* data, std::size_t size, std::string_view fileName);

// A path in the same folder that no run has written, for outputs.
std::filesystem::path scratchPath(std::string_view fileName);

// Reports a broken promise of the reader under test and aborts, so that
// libFuzzer keeps the input.
[[noreturn]] void violated(const char* condition, const char* file, int line);

}  // namespace pole::fuzz

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::pole::fuzz::violated(#condition, __FILE__, __LINE__))
