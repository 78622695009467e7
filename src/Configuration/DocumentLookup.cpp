#include "Configuration/DocumentLookup.h"

namespace pole {

// Stand-ins until the active configuration lookup and the folder cache are
// available to this library: no set is active and the assets folder is unknown.
std::filesystem::path resolveDocumentPath(const std::filesystem::path& path) {
    return path;
}

std::filesystem::path knownAssetsFolder() {
    return {};
}

}  // namespace pole
