#pragma once

#include "Core/Inspection.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pole {

// The codes offered directly on the pole form; every other catalogue code is
// reached through the code list.
inline constexpr std::array<const char*, 4> kSpeciesQuickCodes{"SP", "DF", "WC", "WL"};
inline constexpr std::array<const char*, 4> kPreservativeQuickCodes{"C", "P", "CCA", "N"};

// The inspection methods in the order the menu lists them.
inline constexpr std::array<const char*, 4> kInspectionMethods{"Visual", "Sound & Bore", "Partial Excavate",
                                                               "Excavate"};

inline constexpr const char* kNoMethodSummary = "Select inspection methods";
inline constexpr const char* kDispositionReject = "REJECT";
inline constexpr const char* kDispositionDanger = "DANGER";

// What the Pole # label accepts: not empty, and only A-Z, a-z, 0-9 and "-".
// The box itself caps the length.
bool isValidPoleNumberText(std::string_view text);

// "1" for a checked box, "0" for an unchecked one: a cleared flag is stored,
// never left absent.
std::string flagText(bool checked);

// True when the field holds exactly "1".
bool isFlagSet(const Inspection& record, const std::string& key);

// The Date button's text: the stored year, or "Set Date" when there is none.
std::string vintageButtonText(const Inspection& record);

// Whether the Circumference label shows valid: a whole number from 14 to 120.
bool isValidOriginalCircumference(const Inspection& record);

// "Last Pole #: " and the previous record's pole number.
std::string lastPoleText(const Inspection& previous);

// The caption of the construction button: the manual text, or the chosen
// codes joined with ", ".
std::string constructionButtonText(const Inspection& record);

// The methods joined with ", " in the set's order, or "Select inspection
// methods" when none is chosen.
std::string inspectionMethodSummary(const Inspection& record);

// A click on a method item. With several methods allowed, the item's new
// check state adds or removes the name; otherwise the set becomes exactly the
// clicked name.
void toggleInspectionMethod(Inspection& record, const std::string& method, bool checked);
void chooseInspectionMethod(Inspection& record, const std::string& method);

// A verdict is offered only once the pole has been inspected by some method.
bool dispositionButtonsShown(const Inspection& record);

// A click on REJECT or DANGER: the disposition becomes the caption, or empty
// when it already was exactly the caption.
void toggleDisposition(Inspection& record, const std::string& caption);

// Whether the button with this caption shows chosen.
bool isDispositionChosen(const Inspection& record, const std::string& caption);

// The record field a code chosen in the code list goes to: "species" for the
// "Species" list, "preservative" for "Orig Treat"; other lists only inform.
std::optional<std::string> brandHelpFieldKey(std::string_view title);

// The line shown above the form when the catalogues could not be read at launch.
std::string brandReferenceWarning(const std::string& error);

// Width of each of the first two columns of the Pole # row: a quarter of the
// window content when that has a width, else of the width offered.
double poleRowQuarter(double sourceWidth, double offeredWidth);

}  // namespace pole
