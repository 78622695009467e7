#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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
};

}  // namespace pole::screens
