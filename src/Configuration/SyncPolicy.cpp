#include "Configuration/SyncIni.h"

#include "Configuration/ActiveConfiguration.h"

#include <system_error>

namespace fs = std::filesystem;

namespace pole {

bool isSyncDisabled() noexcept {
    try {
        const fs::path set = activeConfigurationDirectory();
        if (set.empty()) return false;
        std::error_code ec;
        const fs::file_status status = fs::status(set / "sync-disabled.txt", ec);
        if (ec && ec != std::errc::no_such_file_or_directory) return true;
        return fs::is_regular_file(status);
    } catch (...) {
        // A device whose configuration cannot be read does not sync.
        return true;
    }
}

}  // namespace pole
