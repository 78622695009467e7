/*
 * Derives the starting log folder from the default data folder and turns any exception into an
 * empty path.
 */
#include "Diagnostics/DefaultLogFolder.h"

#include "Platform/AppFolders.h"

namespace fs = std::filesystem;

namespace pole {

fs::path defaultLogFolder() {
    try {
        const fs::path data = defaultDataDirectory();
        if (data.empty()) return {};
        return data / "logs";
    } catch (...) {
        return {};
    }
}

}  // namespace pole
