// comment-abbrv.xml: unique, valid codes with trimmed definitions, or the
// catalogue sentence.
#include "Configuration/BrandCatalogs.h"
#include "Core/Text.h"
#include "FuzzSupport.h"

#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "comment-abbrv.xml");
    try {
        const InspectionCodeList codes = loadInspectionCodes(path);
        FUZZ_CHECK(!codes.empty());
        std::set<std::string> seen;
        for (const auto& [code, meaning] : codes) {
            FUZZ_CHECK(isCatalogCode(code));
            FUZZ_CHECK(seen.insert(code).second);
            FUZZ_CHECK(!meaning.empty() && meaning.size() <= 512 && trimWhitespace(meaning) == meaning);
        }
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(std::string(e.what()) ==
                   "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax.");
    }
    return 0;
}
