#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pole {

// Creates or truncates the file (readable by its user only when new), writes
// all bytes and forces them to disk. Throws "Cannot write restored
// image/drawing." when the file cannot be opened or written and "Cannot flush
// output file." when it cannot be flushed. A partly written file is left for
// the caller, who writes into a place of its own and removes it on failure.
void writeImageFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pole
