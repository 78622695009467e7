/*
 * Tests for reading and storing a treatment quantity when a record may hold only a legacy flag,
 * such as boron = 1, in place of boron_count. Reading falls back to the flag while the quantity is
 * empty. Storing a valid quantity removes that treatment's flag, and a refused one changes
 * nothing.
 */
#include "Inspection/TreatmentQuantity.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace pole;

namespace {

Inspection withFields(std::map<std::string, std::string> fields) {
    Inspection record;
    record.fields = std::move(fields);
    return record;
}

TEST(TreatmentQuantity, LegacyAppliedOnlyForAnEmptyQuantityAndExactlyOne) {
    const struct {
        std::map<std::string, std::string> fields;
        bool legacy;
        const char* shown;
    } cases[] = {
        {{{"boron", "1"}}, true, "legacy-applied"},
        {{{"boron", "1"}, {"boron_count", ""}}, true, "legacy-applied"},
        {{{"boron", "1"}, {"boron_count", "4"}}, false, "4"},
        {{{"boron", "Y"}}, false, ""},
        {{{"boron", "yes"}}, false, ""},
        {{{"superfume", "1"}}, false, ""},
        {{}, false, ""},
    };
    // The flag counts only as exactly "1" and only while the quantity is absent or empty: with
    // boron 1 and boron_count 4, the display is 4. Another treatment's flag has no effect.
    for (const auto& c : cases) {
        const Inspection record = withFields(c.fields);
        EXPECT_EQ(isLegacyApplied(record, "boron_count"), c.legacy);
        EXPECT_EQ(treatmentQuantityDisplay(record, "boron_count"), c.shown);
    }
    EXPECT_TRUE(isLegacyApplied(withFields({{"superfume", "1"}}), "superfume_count"));
    // The function expects the quantity's key; the flag's own key gives false.
    EXPECT_FALSE(isLegacyApplied(withFields({{"boron", "1"}}), "boron"));
}

TEST(TreatmentQuantity, StoringAQuantityDropsTheLegacyFlag) {
    // The blank value drops the flag too. Otherwise a quantity the user had just cleared would
    // show as legacy-applied again.
    for (const char* value : {"3", "5", "8", ""}) {
        Inspection record = withFields({{"boron", "1"}, {"superfume", "1"}});
        setTreatmentQuantity(record, "boron_count", value);
        EXPECT_EQ(record.fields.at("boron_count"), value);
        EXPECT_FALSE(record.fields.contains("boron"));
        EXPECT_EQ(record.fields.at("superfume"), "1") << "the other treatment keeps its flag";
    }
    Inspection record = withFields({{"superfume", "1"}});
    setTreatmentQuantity(record, "superfume_count", "6");
    EXPECT_EQ(record.fields, (std::map<std::string, std::string>{{"superfume_count", "6"}}));
}

TEST(TreatmentQuantity, RefusalsLeaveTheRecordAsItWas) {
    // 2 and 9 lie just outside the range of 3 to 8. A key that is not a quantity is refused with
    // the same message, even with an acceptable value such as 5.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"boron_count", "2"},  {"boron_count", "9"},    {"boron_count", "10"},
        {"boron_count", " 5"}, {"boron_count", "five"}, {"superfume_count", "0"},
        {"boron", "5"},        {"superfume", ""},       {"", "5"},
    };
    for (const auto& c : cases) {
        // Flag and quantity are both set, so a flag dropped or a value written before the check
        // would show in the comparison.
        Inspection record = withFields({{"boron", "1"}, {"boron_count", "4"}});
        const auto before = record.fields;
        EXPECT_THAT([&] { setTreatmentQuantity(record, c.key, c.value); },
                    test::ThrowsWithText("Treatment quantity must be blank or 3 through 8."))
            << c.key << " = " << c.value << " accepted";
        EXPECT_EQ(record.fields, before);
    }
}

}  // namespace
