#pragma once

#include <filesystem>

namespace pole {

// The folder in which the process-wide log starts: the default data folder's
// "logs" folder, or an empty path (logging off) when there is no default data
// folder.
std::filesystem::path defaultLogFolder();

}  // namespace pole
