#pragma once

#include "Configuration/DeviceSettings.h"
#include "Core/Inspection.h"
#include "Inspection/RecordCursor.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pole {

// What the home screen's tiles show, decided from the current record, the
// shown record and the settings, before any control is built.
struct HomeScreenModel {
    std::string inspectionCaption;  // "New inspection" or "Continue inspection"
    bool inspectionShown = false;   // only for a stored record whose header passes
    std::string previousIcon;
    bool previousEnabled = false;
    std::string editIcon;
    bool editEnabled = false;  // also shown only then
    std::string nextIcon;
    bool nextEnabled = false;
    std::string headerIcon;
    std::string settingsIcon;
    std::string countText;  // "Records:  " and the Completed count
    // The record the card's delete button leaves on screen: the next one, else the previous.
    std::optional<std::int64_t> neighbour;
};

HomeScreenModel homeScreenModel(const Inspection& current, const RecordCursor& cursor, const DeviceSettings& settings);

// Height of a home tile's picture for the tile's width: a third of it for the
// prominent tiles (at most 96), the width itself for the others (at most 88),
// never below 24.
double homeTilePictureHeight(double width, bool prominent);

// Width of the company logo in a header row of the given width.
double homeLogoWidth(double rowWidth);

// The integrity dot is green only for the exact result "ok".
bool integrityIsSound(const std::string& integrityText);

}  // namespace pole
