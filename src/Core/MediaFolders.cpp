#include "Core/MediaFolders.h"

#include "Core/Files.h"
#include "Core/MediaFiles.h"

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace pole {

namespace {

enum class Level { Missing, Managed };

// The refusals in words, naming the level at fault.
std::runtime_error unusable(const std::string& reason) {
    return std::runtime_error("The media folder cannot be used. Reason: " + reason);
}

std::runtime_error fileInPlace(const fs::path& folder) {
    return unusable("a file stands where the folder " + pathToUtf8(folder) +
                    " must be. Move the file elsewhere or rename it.");
}

std::runtime_error failed(const char* what, const fs::path& folder, const std::error_code& error) {
    return unusable("the folder " + pathToUtf8(folder) + " cannot be " + what + " (" + error.message() + ").");
}

// One level: missing, or a folder that may be written to. Anything that
// exists and leads elsewhere is refused.
Level inspect(const fs::path& folder) {
    std::error_code error;
    const fs::file_status own = fs::symlink_status(folder, error);
    if (own.type() == fs::file_type::not_found) return Level::Missing;
    if (error) throw failed("reached", folder, error);
    if (fs::is_symlink(own)) throw std::runtime_error(std::string(kMediaFolderRedirected));
    if (!fs::is_directory(own)) throw fileInPlace(folder);
    std::optional<fs::path> managed;
    try {
        managed = managedMediaFolder(folder);
    } catch (const fs::filesystem_error& failure) {
        throw failed("reached", folder, failure.code());
    }
    if (!managed) throw std::runtime_error(std::string(kMediaFolderRedirected));
    return Level::Managed;
}

// The media folder and each level below it, as spelled: absolute and
// lexically normal, so that the parent of each is the level above.
std::vector<fs::path> levels(const fs::path& mediaFolder, const fs::path& below) {
    fs::path current = fs::absolute(mediaFolder).lexically_normal();
    if (!current.has_filename()) current = current.parent_path();  // "/data/media/" names "/data/media"
    std::vector<fs::path> result{current};
    for (const fs::path& part : below) {
        if (part.empty()) continue;
        if (part == "." || part == ".." || part.has_root_path()) {
            throw std::invalid_argument("A media folder is named by plain names: " + below.string());
        }
        current /= part;
        result.push_back(current);
    }
    return result;
}

}  // namespace

fs::path makeMediaFolder(const fs::path& mediaFolder, const fs::path& below) {
    const std::vector<fs::path> folders = levels(mediaFolder, below);
    for (const fs::path& folder : folders) {
        if (inspect(folder) == Level::Managed) continue;
        if (::mkdir(folder.c_str(), 0700) != 0) {
            const int error = errno;
            // Something came meanwhile: looked at again below, as any other.
            if (error != EEXIST) throw failed("made", folder, std::error_code(error, std::generic_category()));
        } else {
            // A new folder's name lives in its parent: without this flush a
            // power loss could take it, and all that was flushed inside it.
            flushFolder(folder.parent_path());
        }
        if (inspect(folder) != Level::Managed) {
            throw failed("made", folder, std::make_error_code(std::errc::no_such_file_or_directory));
        }
    }
    return folders.back();
}

void checkMediaFolder(const fs::path& mediaFolder, const fs::path& below) {
    for (const fs::path& folder : levels(mediaFolder, below)) {
        if (inspect(folder) == Level::Missing) return;
    }
}

}  // namespace pole
