// What a port-probe child printed: a supported rate or nothing, never more.
#include "Core/GpsReading.h"
#include "Devices/PortScan.h"
#include "FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string output = pole::fuzz::inputText(data, size);
    const std::optional<unsigned> rate = pole::reportedBaud(output);
    if (rate) {
        FUZZ_CHECK(pole::isSupportedBaud(static_cast<std::int32_t>(*rate)));
        FUZZ_CHECK(output.find_first_not_of("0123456789\r\n") == std::string::npos);
        FUZZ_CHECK(pole::reportedBaud(std::to_string(*rate) + "\n") == rate);
    }
    return 0;
}
