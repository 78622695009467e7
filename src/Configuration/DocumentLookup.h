#pragma once

#include <filesystem>

namespace pole {

// The file to read for a document asked for in its default place: the active
// configuration set's copy when the set holds one, else the path itself.
std::filesystem::path resolveDocumentPath(const std::filesystem::path& path);

// The assets folder recorded at start-up, or empty before it is known.
std::filesystem::path knownAssetsFolder();

}  // namespace pole
