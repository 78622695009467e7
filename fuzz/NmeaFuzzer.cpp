// NMEA bytes from a serial receiver, in chunks of the size the first byte
// picks, read with the clock at 2024-05-14T12:00:00Z: never throws; what the
// decoder shows stays within its ranges and caps. The same bytes as a
// recorded capture cut into epochs lose nothing but the note lines.
#include "Devices/GpsStatusDecoder.h"
#include "Devices/NmeaCapture.h"
#include "FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    if (size == 0) return 0;
    constexpr std::int64_t kNow = 1715688000;
    const std::size_t chunk = data[0] % 16 + 1;
    const std::string input = fuzz::inputText(data + 1, size - 1);

    // A capture file cut into epochs keeps every byte but its note lines.
    std::string withoutNotes;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size() - 1) + 1;
        if (input[at] != '#') withoutNotes.append(input, at, end - at);
        at = end;
    }
    std::string joined;
    for (const NmeaEpoch& epoch : splitNmeaEpochs(input)) joined += epoch.bytes;
    FUZZ_CHECK(joined == withoutNotes);

    GpsStatusDecoder decoder(3.0);
    for (std::size_t i = 0; i < input.size(); i += chunk) decoder.feed(std::string_view(input).substr(i, chunk), kNow);
    const GpsNmeaStatus status = decoder.snapshot(kNow);

    FUZZ_CHECK(status.validSentences + status.invalidSentences <=
               static_cast<std::size_t>(std::count(input.begin(), input.end(), '$')));
    FUZZ_CHECK(status.satellites.size() <= 128);
    for (const GpsSatellite& s : status.satellites) {
        FUZZ_CHECK(!s.prn.empty() && s.prn.size() <= 3 && s.prn[0] != '0');
        FUZZ_CHECK(s.talker.size() == 2);
        FUZZ_CHECK(!s.elevation || (*s.elevation >= 0 && *s.elevation <= 90));
        FUZZ_CHECK(!s.azimuth || (*s.azimuth >= 0 && *s.azimuth <= 359));
        FUZZ_CHECK(!s.snr || (*s.snr >= 0 && *s.snr <= 99));
    }
    if (status.fix) {
        const GpsReading& fix = *status.fix;
        FUZZ_CHECK(fix.hasValidCoordinates());
        FUZZ_CHECK(fix.utcTime.size() == 20 && fix.positionSource == 1 && fix.receiverPort.empty());
        FUZZ_CHECK(!fix.fixQuality || (*fix.fixQuality >= 1 && *fix.fixQuality <= 5));
        FUZZ_CHECK(!fix.satellitesUsed || (*fix.satellitesUsed >= 0 && *fix.satellitesUsed <= 99));
        FUZZ_CHECK(!fix.hdop || (std::isfinite(*fix.hdop) && *fix.hdop > 0));
        FUZZ_CHECK(fix.accuracyMethod.has_value() == fix.horizontalAccuracy.has_value());
        FUZZ_CHECK(!fix.accuracyMethod || (*fix.accuracyMethod >= 1 && *fix.accuracyMethod <= 3));
        FUZZ_CHECK(!fix.horizontalAccuracy || (std::isfinite(*fix.horizontalAccuracy) && *fix.horizontalAccuracy >= 0));
    }
    return 0;
}
