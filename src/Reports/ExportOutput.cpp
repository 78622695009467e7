#include "Reports/ExportOutput.h"

#include "Core/Files.h"
#include "Core/Text.h"

#include <stdexcept>

namespace pole {

void replaceOutputFile(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    flushFile(temporary);
    replaceFile(temporary, target);
}

std::u16string toExportWide(std::string_view text) {
    if (!isValidUtf8(text)) throw std::runtime_error("Invalid UTF-8 export text.");
    return toUtf16(text);
}

std::string toExportUtf8(std::u16string_view text) {
    std::u16string repaired(text);
    for (std::size_t i = 0; i < repaired.size(); ++i) {
        const char16_t unit = repaired[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < repaired.size() && repaired[i + 1] >= 0xDC00 && repaired[i + 1] <= 0xDFFF) {
            ++i;  // a whole pair
        } else if (high || low) {
            repaired[i] = u'\uFFFD';
        }
    }
    return toUtf8(repaired);
}

}  // namespace pole
