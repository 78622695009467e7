/*
 * Measures how many NMEA sentences per second the fix parser and the status decoder get through,
 * on a made-up receiver stream held in memory. makeStream builds the bytes once and cuts them into
 * pieces, and each side walks those same pieces: readLines as the peer, then framing alone,
 * framing with the sentence split, and the two full decoders. Each side times itself and then
 * checks what came out, so one that drops input fails instead of looking fast. perSentence turns
 * the stored times into rates.
 */
#include "NmeaBench.h"

#include "Devices/GpsStatusDecoder.h"
#include "Devices/NmeaFraming.h"
#include "Devices/NmeaParser.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pole::bench {

namespace {

constexpr std::int64_t kFirstEpoch = 1'780'315'200;  // 2026-06-01 12:00:00 UTC
constexpr std::size_t kPiece = 256;                  // bytes per read, as a serial port hands them over

// What one receiver sends in a second: eleven sentences.
constexpr int kSentencesPerEpoch = 11;

// The checksum is the XOR of the characters between the dollar sign and the asterisk, written as
// two hex digits. A body of just "A" gives $A*41 and the line end.
std::string sentence(const std::string& body) {
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    return fmt::format("${}*{:02X}\r\n", body, checksum);
}

// One second of a receiver's output: position, DOPs, satellites in view of
// two systems, the recommended minimum, the error estimate and the course.
std::string epoch(std::int64_t index) {
    // The time of day wraps at midnight, but the date in the RMC sentence below is fixed. The
    // longest stream made here, 20,000 seconds from 12:00:00, ends at 17:33:19, so the two agree;
    // one of more than 43,200 seconds would cross into the next day.
    const std::int64_t seconds = (kFirstEpoch + index) % 86'400;
    const std::string time = fmt::format("{:02}{:02}{:02}.00", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    // The position creeps by 0.0001 minute a second and starts over after 1,000 seconds, so the
    // minutes stay between 12.3450 and 12.4449. Index 1 gives 4312.3451,N and 11622.3451,W.
    const double minutes = 12.345 + static_cast<double>(index % 1000) * 1e-4;
    const std::string latitude = fmt::format("43{:07.4f},N", minutes);
    const std::string longitude = fmt::format("116{:07.4f},W", minutes + 10);
    std::string text;
    text += sentence(fmt::format("GPGGA,{},{},{},1,09,0.9,812.4,M,-17.2,M,,", time, latitude, longitude));
    text += sentence("GNGSA,A,3,02,05,12,15,18,24,25,29,,,,,1.6,0.9,1.3,1");
    text += sentence("GNGSA,A,3,65,71,72,,,,,,,,,,1.6,0.9,1.3,2");
    // The satellites listed must add up to the 17 that measureNmea expects from the status
    // decoder: 4 + 4 + 3 in the GPGSV sentences and 4 + 2 in the GLGSV ones.
    text += sentence("GPGSV,3,1,11,02,45,100,42,05,61,204,44,12,30,051,38,15,12,310,30,1");
    text += sentence("GPGSV,3,2,11,18,25,270,35,24,70,140,45,25,40,080,40,29,15,200,33,1");
    text += sentence("GPGSV,3,3,11,31,05,020,,32,08,330,22,10,02,150,,1");
    text += sentence("GLGSV,2,1,06,65,35,040,39,71,55,250,41,72,20,300,34,80,10,120,28,1");
    text += sentence("GLGSV,2,2,06,81,05,180,,88,15,060,25,1");
    text += sentence(fmt::format("GPRMC,{},A,{},{},0.12,245.3,010626,,,A", time, latitude, longitude));
    text += sentence(fmt::format("GPGST,{},1.8,1.1,0.8,35.0,1.0,0.9,2.1", time));
    text += sentence("GPVTG,245.3,T,,M,0.12,N,0.22,K,A");
    return text;
}

// The bytes of many seconds, cut into reads, each with the second it arrives in.
struct Stream {
    std::string bytes;
    struct Piece {
        std::string_view bytes;
        std::int64_t now;
    };
    std::vector<Piece> pieces;
    std::size_t sentences = 0;
};

Stream makeStream(std::int64_t epochs) {
    Stream stream;
    std::vector<std::pair<std::size_t, std::int64_t>> starts;  // offset of each second, and the second
    for (std::int64_t index = 0; index < epochs; ++index) {
        starts.emplace_back(stream.bytes.size(), kFirstEpoch + index);
        stream.bytes += epoch(index);
    }
    // This has to match what epoch writes. A sentence added there without raising
    // kSentencesPerEpoch makes the count checks in measureNmea throw.
    stream.sentences = static_cast<std::size_t>(epochs) * kSentencesPerEpoch;
    // Pieces are cut only once the bytes are complete: they are views into the string, and a
    // further append could move it. A copied Stream would likewise still point into the original's
    // bytes.
    for (std::size_t e = 0; e < starts.size(); ++e) {
        // Reads stop at the end of each second, so that a piece has one arrival time. A second of
        // 600 bytes would give pieces of 256, 256 and 88, and a sentence may be cut between two of
        // them.
        const std::size_t end = e + 1 < starts.size() ? starts[e + 1].first : stream.bytes.size();
        for (std::size_t at = starts[e].first; at < end; at += kPiece) {
            stream.pieces.push_back(
                {std::string_view(stream.bytes).substr(at, std::min(kPiece, end - at)), starts[e].second});
        }
    }
    return stream;
}

// The limit: the pieces joined into lines, each line copied out once.
std::size_t readLines(const Stream& stream) {
    std::string line;
    std::size_t lines = 0;
    std::size_t characters = 0;
    for (const Stream::Piece& piece : stream.pieces) {
        std::string_view rest = piece.bytes;
        while (!rest.empty()) {
            const void* found = std::memchr(rest.data(), '\n', rest.size());
            if (found == nullptr) {
                // The piece ends inside a sentence, whose start waits here until a later piece
                // brings the newline. Text after the last newline would not be counted as a line.
                line.append(rest);
                break;
            }
            const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
            line.append(rest.substr(0, length));
            characters += line.size();
            ++lines;
            line.clear();
            rest.remove_prefix(length + 1);
        }
    }
    if (characters == 0) throw std::runtime_error("No lines read");
    return lines;
}

}  // namespace

void measureNmea(const Options& options, const Runs& runs) {
    const std::string framingName = "NMEA step: framing into lines";
    const std::string checksumName = "NMEA step: framing, checksum and fields";
    const std::string parserName = "NMEA framing and parsing, fix parser";
    const std::string decoderName = "NMEA framing and parsing, status decoder";
    if (!selected(options, framingName) && !selected(options, checksumName) && !selected(options, parserName) &&
        !selected(options, decoderName)) {
        return;
    }
    // The stream is built only when at least one measure is wanted. 20,000 seconds make 220,000
    // sentences, the quick run's 5,000 make 55,000.
    const Stream stream = makeStream(options.quick ? 5'000 : 20'000);
    // Both decoders are asked for their state at the stream's own last second, not by the
    // machine's clock, because the pieces carry made-up times.
    const std::int64_t last = stream.pieces.back().now;
    const std::string limit = "reading the same bytes line by line, no parsing";
    const auto lines = [&] {
        return secondsOf([&] {
            if (readLines(stream) != stream.sentences) throw std::runtime_error("Unexpected line count");
        });
    };
    // The line is null when its measure was not selected. Otherwise it points into the results, so
    // the units are set before the next measure adds a line.
    const auto perSentence = [&](Line* line) {
        if (line == nullptr) return;
        line->units = static_cast<double>(stream.sentences);
        line->unitName = "sentences";
    };

    // The steps every reader of the sentences takes before it parses a
    // field, against the same limit and without a goal: how much of the
    // parsers' time they take. Each line goes to onLine, which tells whether
    // it passed.
    const auto frameStream = [&](auto&& onLine) {
        // One buffer serves all pieces of a run, as a sentence can begin in one and end in the
        // next. Each run starts with an empty one.
        std::string buffer;
        std::size_t passed = 0;
        const double seconds = secondsOf([&] {
            for (const Stream::Piece& piece : stream.pieces) {
                assembleNmeaLines(buffer, piece.bytes,
                                  [&](const std::string& line) { passed += onLine(line) ? 1 : 0; });
            }
        });
        if (passed != stream.sentences) throw std::runtime_error("The framing or the checksum lost lines");
        return seconds;
    };
    perSentence(measureTimed(
        options, framingName, runs.light, [&] { return frameStream([](const std::string&) { return true; }); }, limit,
        lines));
    // Only the verdict of splitNmeaSentence is used. The fields are filled so that the cost of
    // splitting is in the time.
    std::vector<std::string_view> fields;
    perSentence(measureTimed(
        options, checksumName, runs.light,
        [&] { return frameStream([&](const std::string& line) { return splitNmeaSentence(line, fields); }); }, limit,
        lines));

    perSentence(measureTimed(
        options, parserName, runs.light,
        [&] {
            // Each run gets a new parser, so none starts with state left by the run before.
            // Building it and checking the fix stay outside the timing. The goal of 3.0 is against
            // plain reading: with 20 ms there, 60 ms still meets it.
            NmeaParser parser(5.0);
            const double seconds = secondsOf([&] {
                for (const Stream::Piece& piece : stream.pieces) parser.feed(piece.bytes, piece.now);
            });
            const std::optional<GpsReading> fix = parser.latestFix(last);
            if (!fix || fix->accuracyMethod != 2) throw std::runtime_error("The fix parser made no fix");
            return seconds;
        },
        limit, lines, 3.0));
    perSentence(measureTimed(
        options, decoderName, runs.light,
        [&] {
            GpsStatusDecoder decoder(5.0);
            const double seconds = secondsOf([&] {
                for (const Stream::Piece& piece : stream.pieces) decoder.feed(piece.bytes, piece.now);
            });
            const GpsNmeaStatus status = decoder.snapshot(last);
            // The count must be exact: one sentence refused out of 220,000 fails the whole bench.
            if (!status.fix || status.validSentences != stream.sentences || status.satellites.size() != 17) {
                throw std::runtime_error("The status decoder lost sentences");
            }
            return seconds;
        },
        limit, lines, 3.0));
}

}  // namespace pole::bench
