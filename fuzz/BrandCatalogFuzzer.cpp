// SpeciesBrands.xml and TreatBrands.xml: the same bytes read as both
// catalogues; a catalogue of unique, valid codes with names, or the catalogue
// sentence.
#include "Configuration/BrandCatalogs.h"
#include "FuzzSupport.h"

#include <set>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::pair<const char*, const char*> catalogues[] = {{"SpeciesBrands.xml", "species"},
                                                              {"TreatBrands.xml", "preservative"}};
    for (const auto& [file, category] : catalogues) {
        const auto path = fuzz::writeInput(data, size, file);
        try {
            const BrandCatalog catalog = loadBrandCatalog(path, category);
            FUZZ_CHECK(catalog.category == category);
            FUZZ_CHECK(!catalog.brands.empty());
            std::set<std::string> codes;
            for (const Brand& brand : catalog.brands) {
                FUZZ_CHECK(isCatalogCode(brand.code));
                FUZZ_CHECK(codes.insert(brand.code).second);
                FUZZ_CHECK(!brand.name.empty() && brand.name.size() <= 512);
            }
        } catch (const std::runtime_error& e) {
            FUZZ_CHECK(std::string(e.what()) == std::string("Cannot load ") + file +
                                                    ". Check XML syntax, unique codes, names, and file permissions.");
        }
    }
    return 0;
}
