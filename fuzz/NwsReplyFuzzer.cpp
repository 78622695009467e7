// Replies of the weather service: the input answers every request of one
// observation fetch (the point, the station list and each station's latest
// observation), and is read as a "Retry-After" value. A fetch gives none or
// an observation usable where it was asked for, or a std::runtime_error with
// its text; a delay is at least one second.
#include "Core/Clock.h"
#include "FuzzSupport.h"
#include "Weather/Nws.h"
#include "Weather/ObservationReading.h"
#include "Weather/RetryAfter.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

using namespace pole::weather;

// 2024-03-01T19:00:00Z, the time of the seeds' observations.
constexpr Ticks kNow = 17'093'196'000'000'000;
constexpr Position kPlace{38.95, -95.25};

// The program reads the time of the seeds' observations.
class SeedTime final : public pole::Clock {
public:
    std::chrono::system_clock::time_point now() const noexcept override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(kNow / kTicksPerSecond));
    }
};

class InputTransport final : public NwsTransport {
public:
    explicit InputTransport(std::string body) : body_(std::move(body)) {}
    NwsReply get(const NwsRequest&) override {
        NwsReply reply;
        reply.status = 200;
        reply.body = body_;
        return reply;
    }

private:
    std::string body_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = pole::fuzz::inputText(data, size);

    static const SeedTime seedTime;
    pole::setCurrentClock(&seedTime);
    Nws nws("Orlantic/fuzz", std::make_shared<InputTransport>(text));
    try {
        const auto observation = nws.fetchLatestObservation(kPlace, nullptr);
        if (observation) {
            FUZZ_CHECK(isUsableCachedObservation(*observation, kPlace, kNow));
            FUZZ_CHECK(!observation->temperatureF || std::fabs(*observation->temperatureF) <= 200.0);
            FUZZ_CHECK(!observation->windSpeedMph ||
                       (*observation->windSpeedMph >= 0.0 && *observation->windSpeedMph <= 400.0));
        }
        FUZZ_CHECK(nws.nearestStations(kPlace).size() <= 3);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }

    FUZZ_CHECK(retryAfterSeconds(std::string_view(text), kNow) >= 1);
    return 0;
}
