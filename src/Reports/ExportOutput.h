#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pole {

// Flushes a finished temporary file to disk and moves it over the target.
// Throws "Cannot flush output file." or "Cannot save output. Close any viewer
// using the file and check folder permissions."; the target is then as it was.
void replaceOutputFile(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Export text as UTF-16, checked strictly; throws "Invalid UTF-8 export text.".
std::u16string toExportWide(std::string_view text);

}  // namespace pole
