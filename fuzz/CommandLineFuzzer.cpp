// The command line: the data folder it names and the port-probe child's port
// and baud rate. Input: the arguments, NUL-separated, the program's name
// first. A data folder is taken only from exactly three arguments with
// "--data-dir" second, and becomes the data folder made absolute; a probe's
// port is 7-bit text and its baud rate the decimal number given.
#include "FuzzSupport.h"
#include "Platform/AppFolders.h"
#include "Platform/CommandLine.h"

#include <charconv>
#include <string>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }

    if (const auto folder = dataDirArgument(arguments)) {
        FUZZ_CHECK(arguments.size() == 3 && arguments[1] == "--data-dir" && !arguments[2].empty());
        FUZZ_CHECK(folder->string() == arguments[2]);
        setDataDirectoryOverride(*folder);
        const fs::path chosen = dataDirectory();
        FUZZ_CHECK(chosen.is_absolute());
        FUZZ_CHECK(chosen == fs::absolute(*folder));
        setDataDirectoryOverride({});
    } else {
        FUZZ_CHECK(arguments.size() != 3 || arguments[1] != "--data-dir" || arguments[2].empty());
    }

    if (const auto probe = portProbeArguments(arguments)) {
        FUZZ_CHECK(arguments.size() >= 4 && probe->port == arguments[2] && !probe->port.empty());
        for (const char c : probe->port) FUZZ_CHECK(static_cast<unsigned char>(c) <= 0x7F);
        std::uint64_t baud = 0;
        const std::string& text = arguments[3];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), baud);
        FUZZ_CHECK(error == std::errc() && end == text.data() + text.size() && baud == probe->baudRate);
        FUZZ_CHECK(text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos);
    }
    return 0;
}
