#pragma once

#include <filesystem>

namespace pole {

// The company logo of a configuration set: a file of at most 12 MiB that
// decodes as a PNG or JPEG picture of 1 to 8000 pixels each way.
void checkCompanyLogo(const std::filesystem::path& file);

}  // namespace pole
