// The stored fields of a record (records can come from someone else's backup)
// and the texts of the numeric keypad: the record's checks never throw, the
// numeric readers keep their ranges, and a decimal written for a custom field
// reads back as the same number.
// Input: lines of a key selector byte (one of the 41 stored keys or a keypad
// key) and the value; the first eight bytes are also taken as a double.
#include "Core/FieldRules.h"
#include "Core/Inspection.h"
#include "Core/NumberText.h"
#include "Core/NumericEntry.h"
#include "Core/Text.h"
#include "FuzzSupport.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* kKeypadKeys[] = {"timesheet_hours", "invoice_price", "reading2", "vintage"};

std::string keyFor(unsigned char selector) {
    constexpr std::size_t stored = pole::kInspectionFieldNames.size();
    const std::size_t index = selector % (stored + std::size(kKeypadKeys));
    return index < stored ? pole::kInspectionFieldNames[index] : kKeypadKeys[index - stored];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string input = fuzz::inputText(data, size);

    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        const std::string text = shortestDecimalText(value);
        if (std::isfinite(value)) {
            double back = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
            FUZZ_CHECK(result.ec == std::errc() && result.ptr == text.data() + text.size());
            FUZZ_CHECK(back == value && std::signbit(back) == std::signbit(value));
        }
    }

    Inspection record;
    std::string_view rest = input;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty()) continue;
        const std::string key = keyFor(static_cast<unsigned char>(line.front()));
        const std::string value(line.substr(1));
        record.fields[key] = value;

        NumericEntry entry{key, value, parseDigits(value)};
        const std::int32_t limit = numericEntryLimit(entry);
        FUZZ_CHECK(limit >= 0);
        const bool valid = isValidNumericEntry(entry);
        const bool exceeds = numericEntryExceedsLimit(entry);
        FUZZ_CHECK(!(valid && exceeds && key != "vintage"));
        if (const auto hundredths = parseHundredths(value)) FUZZ_CHECK(*hundredths >= 0 && *hundredths <= 100000000);
        if (const auto decimal = parseDecimal(value)) FUZZ_CHECK(*decimal >= 0 && *decimal <= 10000099);
        if (const auto digits = parseDigits(value)) FUZZ_CHECK(std::to_string(*digits).size() <= value.size());
        (void)isValidVintage(value);
    }
    (void)validateInspection(record);
    for (const std::int32_t percent : {0, 50, 100}) (void)checkEffectiveCircumference(record, percent, 1);
    return 0;
}
