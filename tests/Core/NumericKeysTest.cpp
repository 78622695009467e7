/*
 * Checks the entry that makeNumericEntry builds from a stored inspection record and a key: the
 * starting text, and the original circumference that goes with it. A vintage that is absent or
 * blank starts at "19"; other keys keep their stored text or start empty. An original that is not
 * made of digits alone, such as "40.5" or " 40", yields no circumference.
 */
#include "Core/NumericKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pole {
namespace {

TEST(MakeNumericEntry, StartsFromTheStoredFieldAndTheOriginalCircumference) {
    struct Case {
        const char* name;
        const char* key;
        std::optional<std::string> stored;
        std::optional<std::string> original;
        std::string value;
        std::optional<std::int32_t> originalCircumference;
    };
    const Case cases[] = {
        {"empty vintage starts at 19", "vintage", std::nullopt, std::nullopt, "19", std::nullopt},
        {"blank vintage text starts at 19", "vintage", "", "40", "19", 40},
        {"stored vintage kept", "vintage", "1985", std::nullopt, "1985", std::nullopt},
        {"other keys start empty", "height", std::nullopt, std::nullopt, "", std::nullopt},
        {"stored decimal kept", "clearance", "12.5", "44", "12.5", 44},
        {"original with a point is no circumference", "effective", "38", "40.5", "38", std::nullopt},
        {"original with a blank is no circumference", "effective", "", " 40", "", std::nullopt},
    };
    for (const Case& c : cases) {
        Inspection record;
        // nullopt leaves the field out of the record altogether, while "" stores it blank; the
        // table covers both.
        if (c.stored) record.fields[c.key] = *c.stored;
        if (c.original) record.fields["original"] = *c.original;
        const NumericEntry entry = makeNumericEntry(record, c.key);
        EXPECT_EQ(entry.key, c.key) << c.name;
        EXPECT_EQ(entry.value, c.value) << c.name;
        EXPECT_EQ(entry.originalCircumference, c.originalCircumference) << c.name;
    }
}

}  // namespace
}  // namespace pole
