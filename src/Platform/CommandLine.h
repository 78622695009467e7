#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// The data folder named on the command line: only for exactly the program,
// "--data-dir" (case-sensitive) and one folder whose name is not empty.
std::optional<std::filesystem::path> dataDirArgument(const std::vector<std::string>& arguments);

// What the port-probe child was asked: the program, "--gps-scan-probe", the
// port name and the baud rate, and possibly more.
struct PortProbeArguments {
    std::string port;
    std::uint32_t baudRate = 0;
};

// The probe's port and baud rate, or nothing when either is missing, the port
// name is empty or not 7-bit text, or the baud rate is not an unsigned decimal
// number of at most ten digits that fits 32 bits.
std::optional<PortProbeArguments> portProbeArguments(const std::vector<std::string>& arguments);

}  // namespace pole
