// circumference-v1.csv: a reference set of known rows, or a std::runtime_error.
#include "Core/CircumferenceReference.h"
#include "FuzzSupport.h"

#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "circumference-v1.csv");
    try {
        const CircumferenceReferenceSet set = loadCircumferenceReference(path);
        FUZZ_CHECK(!set.rows.empty());
        FUZZ_CHECK(set.version.starts_with("usda-local-v1-"));
        std::set<std::string> keys;
        for (const CircumferenceReferenceRow& row : set.rows) {
            FUZZ_CHECK(row.heightFt >= 20 && row.heightFt <= 125 && row.topMinHundredths >= 1 &&
                       row.topMinHundredths <= row.sixFootMinHundredths);
            FUZZ_CHECK(keys.insert(row.species + "|" + row.poleClass + "|" + std::to_string(row.heightFt)).second);
        }
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
