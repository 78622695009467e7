// Bytes from the serial GPS receiver as the monitor's reader takes them, in
// chunks of the size the first byte picks: the decoder, the status and the
// raw log. Never throws; the raw log keeps its bounds and shows printable
// text only.
#include "Devices/GpsMonitor.h"
#include "Devices/GpsStatusDecoder.h"
#include "FuzzSupport.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    if (size == 0) return 0;
    const std::size_t chunk = data[0] % 64 + 1;
    const std::string input = fuzz::inputText(data + 1, size - 1);
    std::int64_t steady = 1;
    GpsMonitor monitor(GpsClock{[] { return std::int64_t{1715688000}; }, [&steady] { return steady++; }});
    GpsStatusDecoder decoder(3.0);
    std::string partialLine;
    for (std::size_t i = 0; i < input.size(); i += chunk) {
        monitor.onSerialData(decoder, partialLine, std::string_view(input).substr(i, chunk), 4800);
    }
    const GpsMonitorStatus status = monitor.status();
    FUZZ_CHECK(status.bytesReceived == input.size());
    FUZZ_CHECK(status.lines.size() <= 150);
    for (const std::string& line : status.lines) {
        FUZZ_CHECK(line.size() <= 1024);
        for (const char c : line) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
    }
    FUZZ_CHECK(status.satellites.size() <= 128);
    FUZZ_CHECK(!status.fix || status.fix->hasValidCoordinates());
    return 0;
}
