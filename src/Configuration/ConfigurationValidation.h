#pragma once

#include <filesystem>

namespace pole {

// Returns only when every document of the folder loads as it will once the
// folder is the active set; otherwise throws the first failure's sentence.
void validateConfigurationDirectory(const std::filesystem::path& folder);

}  // namespace pole
