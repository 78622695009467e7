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

}  // namespace pole
