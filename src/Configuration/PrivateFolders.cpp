#include "Configuration/PrivateFolders.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {
[[noreturn]] void throwCreate(const fs::path& folder, int error) {
    throw fs::filesystem_error("create_directories", folder, std::error_code(error, std::generic_category()));
}
}  // namespace

void createPrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0) throwCreate(folder, errno);
}

fs::path createPrivateTemporaryFolder(const char* prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) throwCreate(base, ec.value());
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throwCreate(pattern, errno);
    return pattern;
}

FolderRemover::~FolderRemover() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

}  // namespace pole
