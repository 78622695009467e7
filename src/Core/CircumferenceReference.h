#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace pole {

inline constexpr const char* kCircumferenceProvenance =
    "Local USDA Bulletins 1728F-700 (Tables 3,5-9; Appendix A p24), 1724E-150 p10 Eq5.2. Source "
    "dimensions transcribed; utility top-to-butt screening range is provisional, not ANSI certification.";

inline constexpr const char* kCircumferenceHeader =
    "species,class,height_ft,six_foot_min_hundredths,top_min_hundredths,groundline_depth_hundredths_ft,"
    "table,pdf_page,source";

inline constexpr std::size_t kCircumferenceFileLimit = 1'000'000;

// One published pole size: minimum circumferences six feet from the butt and
// at the top, the setting depth and where in the bulletin the row stands.
struct CircumferenceReferenceRow {
    std::string species;
    std::string poleClass;
    std::string sourceFile;
    std::int32_t heightFt = 0;
    std::int32_t sixFootMinHundredths = 0;
    std::int32_t topMinHundredths = 0;
    std::int32_t groundlineDepthHundredthsFt = 0;
    std::int32_t tableNumber = 0;
    std::int32_t pdfPage = 0;
};

struct CircumferenceReferenceSet {
    // "usda-local-v1-" and the FNV-1a hash of the file's bytes in unsigned decimal
    // (the same rows with CR LF line ends are another version).
    std::string version;
    std::string provenance;
    std::vector<CircumferenceReferenceRow> rows;
};

// Reads circumference-v1.csv. Any row that is not a known transcription
// refuses the whole file with a std::runtime_error.
CircumferenceReferenceSet loadCircumferenceReference(const std::filesystem::path& path);

// Reads up to the next LF into line and drops one CR before it; false at the
// end of the input.
bool readCsvLine(std::istream& in, std::string& line);

}  // namespace pole
