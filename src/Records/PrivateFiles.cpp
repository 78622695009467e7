#include "Records/PrivateFiles.h"

#include "Core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

void createPrivateFolders(const fs::path& folder) {
    auto fail = [&](int error) {
        throw fs::filesystem_error("create_directories", folder, std::error_code(error, std::generic_category()));
    };
    std::error_code ignored;
    if (fs::is_directory(folder, ignored)) return;
    fs::path current;
    for (const fs::path& part : folder) {
        current /= part;
        if (part.empty()) continue;
        if (::mkdir(current.c_str(), 0700) == 0) {
            // Its name, in its parent, must survive a power loss with what is put inside.
            flushFolder(current.parent_path());
        } else if (errno != EEXIST) {
            fail(errno);
        }
    }
    if (!fs::is_directory(folder, ignored)) fail(ENOTDIR);
}

int createPrivateFile(const fs::path& path) {
    // Any failure is left to the open that follows, which reports it.
    return createNewFile(path, 0600);
}

}  // namespace pole
