#pragma once

#include "Core/Inspection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pole::screens {

// The application's entry points that a screen leads to: where a tile, a BACK
// or the end of a flow takes the user. The application fills every one; a
// screen test puts in those its screen uses. A call may throw, like the entry
// point it stands for.
struct Navigation {
    // The home screen with that record on the card, else the current record.
    std::function<void(std::optional<std::int64_t>)> home;
    std::function<void()> header;
    std::function<void()> pole;
    std::function<void()> documentation;
    std::function<void()> images;
    std::function<void()> extensionFields;
    std::function<void()> settings;
    std::function<void()> files;
    std::function<void()> timesheet;
    std::function<void()> gpsScreen;
    std::function<void()> calculator;
    std::function<void()> construction;
    // The weather service starts again after a change of its settings.
    std::function<void()> restartWeather;
    // The weather state is reset (a configuration was installed).
    std::function<void()> invalidateWeather;
    // A weather refresh, started and not awaited.
    std::function<void()> refreshWeather;
    // The observed weather into the current record and the header's weather line.
    std::function<void()> applyHandheldWeather;
    // A fix was stored on the current record of that job: weather is asked
    // there for the job's records for the next 2 hours.
    std::function<void(double latitude, double longitude, std::string jobNumber)> rememberWeatherPlace;
    // The weather text a new record with that header starts with: the observed
    // weather where the service holds it for the record's job, else the
    // header's own. Unset: the header's own.
    std::function<std::string(const Header&)> newRecordWeather;
};

}  // namespace pole::screens
