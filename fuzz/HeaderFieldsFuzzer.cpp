// The header texts as typed or as a stored record holds them (records can come
// from someone else's backup): township, range and section, job number, the
// weather text with a chosen condition, the location lines and the notes.
// Nothing throws but the notes' own refusals, and what is accepted reads back.
#include "Core/Text.h"
#include "FuzzSupport.h"
#include "Inspection/HeaderFields.h"
#include "Inspection/Notes.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// The input as up to four texts, split at the first three line feeds.
std::string_view piece(std::string_view& rest) {
    const auto end = rest.find('\n');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string input = fuzz::inputText(data, size);
    std::string_view rest = input;
    const std::string first(piece(rest));
    const std::string second(piece(rest));
    const std::string third(piece(rest));
    const std::string fourth(rest);

    for (const std::string_view letters : {std::string_view("NS"), std::string_view("EW")}) {
        if (const auto parsed = parseTownshipRange(first, letters)) {
            FUZZ_CHECK(parsed->first >= 1 && parsed->first <= 999);
            FUZZ_CHECK(letters.find(parsed->second) != std::string_view::npos);
            const auto again =
                parseTownshipRange(formatTownshipRange(parsed->first, std::string(1, parsed->second)), letters);
            FUZZ_CHECK(again && *again == *parsed);
        }
    }
    if (const auto section = parseSectionText(first)) {
        FUZZ_CHECK(*section >= 1 && *section <= 36);
        FUZZ_CHECK(parseSectionText(std::to_string(*section)) == section);
    }
    if (isValidJobNumber(first)) FUZZ_CHECK(filterHeaderCodeInput(first) && first.size() <= 16);

    const std::string replaced = replaceWeatherCondition(first, second);
    FUZZ_CHECK(replaced == first || replaced.starts_with(second));

    Inspection record;
    record.header.mapNumber = first;
    record.header.side = second;
    record.header.townshipDirection = third;
    record.header.rangeDirection = fourth;
    if (const auto section = parseSectionText(third)) record.header.section = *section;
    if (const auto number = parseDigits(second)) record.header.township = *number;
    if (const auto number = parseDigits(fourth)) record.header.rangeNumber = *number;
    if (!third.empty()) record.fields["header_section"] = third;
    const auto lines = headerLocationLines(record);
    FUZZ_CHECK(lines.size() <= 2);
    FUZZ_CHECK(sectionText(record) ==
               (third.empty() ? (record.header.section ? std::to_string(*record.header.section) : "") : third));
    (void)townshipRangeText(record, "header_township", record.header.township, record.header.townshipDirection);

    if (isValidUtf8(input)) {
        try {
            const std::u16string notes = normalizeNotes(toUtf16(input));
            FUZZ_CHECK(notes.size() <= 255);
            FUZZ_CHECK(notes.find(u'\n') == std::u16string::npos && notes.find(u'`') == std::u16string::npos);
        } catch (const std::runtime_error& e) {
            const std::string_view what = e.what();
            FUZZ_CHECK(what == "Notes cannot exceed 255 characters" ||
                       what == "Notes cannot contain control characters or backticks");
        }
    }
    return 0;
}
