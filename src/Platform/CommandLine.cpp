/*
 * Recognises two forms of the program's arguments, with the program name at index 0. Anything that
 * does not fit gives no value instead of an error, leaving the reaction to the caller.
 */
#include "Platform/CommandLine.h"

#include <string_view>

namespace pole {

namespace {

std::optional<std::uint32_t> unsignedDecimal(std::string_view text) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. Leading zeros count
    // towards the ten.
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Catches ten-digit numbers that are too large, such as 4294967296.
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

bool isSevenBit(std::string_view text) {
    for (const char c : text) {
        // Plain char may be signed, which would make bytes above 127 negative and let them pass.
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> dataDirArgument(const std::vector<std::string>& arguments) {
    // An empty folder name would turn the log off and put the data nowhere.
    if (arguments.size() == 3 && arguments[1] == "--data-dir" && !arguments[2].empty()) {
        return std::filesystem::path(arguments[2]);
    }
    return std::nullopt;
}

std::optional<PortProbeArguments> portProbeArguments(const std::vector<std::string>& arguments) {
    // Further arguments are ignored.
    if (arguments.size() < 4) return std::nullopt;
    const std::string& port = arguments[2];
    const std::optional<std::uint32_t> baud = unsignedDecimal(arguments[3]);
    if (port.empty() || !baud || !isSevenBit(port)) return std::nullopt;
    return PortProbeArguments{port, *baud};
}

}  // namespace pole
