#pragma once

#include "Core/GpsReading.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pole {

// Turns checksum-valid NMEA sentences into one current fix. GGA, GNS, RMC and
// PUBX,00 carry the position; GST and GSA only qualify it. Sentences of one
// epoch (same time, same position) merge into one reading, and a position
// sentence that fails its checks discards the fix at once. Every time stamp
// is held against now, so stale or future sentences never make a fix.
// Used by one thread at a time.
class NmeaParser {
public:
    // uereMeters: user equivalent range error; 0 leaves out the HDOP-based
    // accuracy.
    explicit NmeaParser(double uereMeters);

    // Received bytes; now is the system clock in whole Unix seconds.
    void feed(std::string_view bytes, std::int64_t now);
    // One candidate sentence line.
    void parseSentence(const std::string& line, std::int64_t now);
    // The fields of one checksum-valid sentence, as splitNmeaSentence gives
    // them (nothing happens for none), for a reader that split it already.
    void parseFields(const std::vector<std::string_view>& fields, std::int64_t now);

    // The fix when it was stored 0 to 4 seconds before now.
    std::optional<GpsReading> latestFix(std::int64_t now) const;
    // Qualifies the stored fix with the best accuracy it has: the receiver's
    // own estimate, a GST of the same epoch, or HDOP times the UERE.
    void publishAccuracy();

    // The computer's clock minus the receiver's time in seconds, as the last
    // position sentence that was good in all but its time showed it, when
    // that came 0 to 4 seconds before now. Tells why a receiver with a fix
    // makes none: its sentences are too old or too new for the clock.
    std::optional<std::int64_t> clockDifference(std::int64_t now) const;

    // A checksum-valid sentence with a 5-character address (or a PUBX,00) has
    // been read: the bytes in use carry NMEA.
    bool sawSentence() const noexcept { return sawSentence_; }

private:
    enum class Position { Gga, Gns, Rmc, Pubx };

    void parseGst(const std::vector<std::string_view>& fields, std::int64_t now);
    void parseGsa(const std::vector<std::string_view>& fields, std::int64_t now);
    void parsePosition(Position kind, const std::vector<std::string_view>& fields, std::int64_t now);
    // A fix stored 0 to 4 seconds before now.
    bool hasFreshFix(std::int64_t now) const noexcept;
    // formatNmeaUtc of the time, kept for the sentences of the same second.
    const std::string& utcText(std::int64_t time);
    void noteReceiverTime(std::string_view timeField, std::string_view date, std::int64_t now);

    // The satellites used of the fix's epoch by talker: a receiver that
    // sends a GGA for each constellation counts each one's satellites.
    class EpochCounts {
    public:
        void clear() noexcept { size_ = 0; }
        // Takes the talker's count and gives the epoch's.
        int add(std::string_view talker, int count);

    private:
        struct Count {
            std::array<char, 2> talker{};
            int count = 0;
        };
        std::array<Count, 8> counts_{};
        std::size_t size_ = 0;
    };

    std::string lineBuffer_;
    std::vector<std::string_view> fields_;  // of the line being read, kept for its capacity
    std::int64_t utcTextTime_ = 0;
    std::string utcText_;
    std::optional<GpsReading> fix_;
    std::string gstTimeField_;
    std::string gstUtcText_;
    std::optional<double> gstSigma_;
    std::optional<double> pendingGsaHdop_;
    std::string fixTimeField_;
    std::int64_t lastFixTime_ = 0;
    EpochCounts epochCounts_;
    std::optional<std::int64_t> clockDifference_;
    std::int64_t clockDifferenceTime_ = 0;
    std::optional<std::int64_t> datedOffset_;  // receiver minus clock, of the last sentence with a date
    std::int64_t datedOffsetTime_ = 0;
    double uereMeters_;
    std::int32_t positionSource_ = 1;
    bool sawSentence_ = false;
};

}  // namespace pole
