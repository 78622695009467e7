#pragma once

#include "Core/BrandCatalog.h"

#include <filesystem>
#include <string>

namespace pole {

// Reads SpeciesBrands.xml (category "species") or TreatBrands.xml (category
// "preservative"), the active configuration set's copy when there is one.
// Every failure is "Cannot load <file>. Check XML syntax, unique codes,
// names, and file permissions."
BrandCatalog loadBrandCatalog(const std::filesystem::path& path, const std::string& category);

// Reads comment-abbrv.xml: the comment codes and their trimmed definitions in
// document order; a code repeated with the same definition is kept once.
InspectionCodeList loadInspectionCodes(const std::filesystem::path& path);

// 1 to 16 characters of A-Z, 0-9 and "-".
bool isCatalogCode(const std::string& code);

}  // namespace pole
