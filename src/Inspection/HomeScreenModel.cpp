/*
 * Derives what the home screen shows from the current record, the cursor and the settings, without
 * touching a control. Each enabled flag is settled first and its icon chosen from it, so the two
 * cannot disagree.
 */
#include "Inspection/HomeScreenModel.h"

#include "Core/HeaderValidation.h"
#include "Core/Text.h"

#include <algorithm>

namespace pole {

HomeScreenModel homeScreenModel(const Inspection& current, const RecordCursor& cursor, const DeviceSettings& settings) {
    HomeScreenModel model;
    // Passing false means a header without any location still passes here.
    const bool headerPasses = validateHeader(current, false).empty();
    const bool storedDraft = current.id != 0 && current.status == kStatusDraft;
    model.inspectionCaption = storedDraft ? "Continue inspection" : "New inspection";
    model.inspectionShown = current.id != 0 && headerPasses;

    model.previousEnabled = cursor.previous().has_value();
    model.previousIcon = model.previousEnabled ? "previous active.png" : "previous inactive.png";
    model.editEnabled = cursor.current() != nullptr;
    model.editIcon = model.editEnabled ? "edit active.png" : "edit inactive.png";
    model.nextEnabled = cursor.next().has_value();
    model.nextIcon = model.nextEnabled ? "next active.png" : "next inactive.png";

    model.headerIcon = headerPasses ? "header_001.png" : "header required_001.png";
    model.settingsIcon = trimWhitespace(settings.Inspector).empty() ? "settings focus.png" : "settings.png";
    model.countText = "Records:  " + std::to_string(cursor.completed());
    model.neighbour = cursor.next() ? cursor.next() : cursor.previous();
    return model;
}

double homeTilePictureHeight(double width, bool prominent) {
    // A prominent tile 240 wide gets 80 and one 400 wide is capped at 96. One 30 wide would get
    // 10, which the floor below raises to 24.
    const double height = prominent ? std::min(width / 3.0, 96.0) : std::min(width, 88.0);
    return std::max(height, 24.0);
}

// 72 is taken off before halving, so a row of 472 gives 200; a row narrower than 72 gives 0, not a
// negative width.
double homeLogoWidth(double rowWidth) { return std::max((rowWidth - 72.0) * 0.5, 0.0); }

bool integrityIsSound(const std::string& integrityText) { return integrityText == "ok"; }

}  // namespace pole
