#include "Diagnostics/DefaultLogFolder.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace pole {

namespace {
// Stands in for the data folder function of the platform layer until it is
// available here; it must answer the same folder and never throw.
fs::path defaultDataFolder() {
    fs::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return {};
        base = fs::path(home) / ".local" / "share";
    }
    return base / "Haldrin" / "Orlantic";
}
}  // namespace

fs::path defaultLogFolder() {
    const fs::path data = defaultDataFolder();
    if (data.empty()) return {};
    return data / "logs";
}

}  // namespace pole
