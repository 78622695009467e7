#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pole {

// One catalogue entry: a short upper-case code and its name.
struct Brand {
    std::string code;
    std::string name;

    bool operator==(const Brand&) const = default;
};

// A species or preservative catalogue as read from its XML file.
struct BrandCatalog {
    std::string category;  // "species" or "preservative"
    std::string source;
    std::string version;
    std::vector<Brand> brands;
};

// The inspection comment codes: (code, definition) in document order.
using InspectionCodeList = std::vector<std::pair<std::string, std::string>>;

}  // namespace pole
