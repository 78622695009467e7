/*
 * Turns one record into the texts of its card and works out how many lines the card may use. Text
 * is only joined here, so an empty field leaves its separators standing.
 */
#include "Inspection/RecordDescription.h"

#include "Calculators/ConstructionEntry.h"

#include <algorithm>
#include <cmath>

namespace pole {

RecordDescription recordDescription(const Inspection& record) {
    const Header& header = record.header;
    const auto field = [&record](const char* key) -> const std::string& { return inspectionFieldValue(record, key); };

    RecordDescription description;
    description.mapLine = "Map #: " + header.mapNumber;
    description.locationLine = "T" + formatOptionalIntWithSuffix(header.township, header.townshipDirection) + " R" +
                               formatOptionalIntWithSuffix(header.rangeNumber, header.rangeDirection) + " Sect " +
                               formatOptionalInt(header.section) + " Side " + header.side;
    // Species and preservative run together without a separator, and the line ends in a space.
    description.poleLine = record.poleNumber + " " + header.location + " | " + field("vintage") + " | " +
                           field("species") + field("preservative") + " | " + field("class") + "\\" + field("height") +
                           " | " + readConstructionSelection(record).displayText() + " | " + field("original") + "-" +
                           field("effective") + " ";

    for (const std::string& method : record.inspectionMethods) {
        if (!description.methodsLine.empty()) {
            description.methodsLine += ", ";
        }
        description.methodsLine += method;
    }

    description.notesLine = record.notes;
    // Each control character becomes its own space, so "a\r\nb" keeps its length and shows two
    // spaces.
    std::replace_if(
        description.notesLine.begin(), description.notesLine.end(),
        [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');

    const std::string& disposition = field("disposition");
    description.alert = disposition == "REJECT" || disposition == "DANGER";
    return description;
}

int summaryLineLimit(double measuredHeight) {
    // The small subtraction absorbs rounding noise in the measurement: 40.001 gives 2 lines, while
    // 41 gives 3.
    const double lines = std::ceil(measuredHeight / kSummaryLineHeight - 0.0001);
    // Written as a negation so that NaN, for which every comparison is false, also ends up as one
    // line.
    if (!(lines >= 1.0)) {
        return 1;
    }
    // The cap keeps the conversion to int in range, even for an infinite height.
    return lines > 10000.0 ? 10000 : static_cast<int>(lines);
}

}  // namespace pole
