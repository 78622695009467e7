#include "Core/MediaFiles.h"

#include "Core/Files.h"
#include "Core/ImageData.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace fs = std::filesystem;

namespace pole {

namespace {

// True when the path lies strictly below the folder; both are absolute and
// lexically normal, so comparing their components is enough.
bool isBelow(const fs::path& path, fs::path folder) {
    if (!folder.has_filename()) folder = folder.parent_path();  // "/data/media/" names "/data/media"
    auto p = path.begin();
    for (const auto& part : folder) {
        if (p == path.end() || *p != part) return false;
        ++p;
    }
    return std::any_of(p, path.end(), [](const fs::path& part) { return !part.empty(); });
}

bool isMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::too_many_symbolic_link_levels || error == std::errc::filename_too_long;
}

// The media folder as spelled: absolute, lexically normal, without a trailing
// separator.
fs::path spelledFolder(const fs::path& mediaFolder) {
    fs::path spelled = fs::absolute(mediaFolder).lexically_normal();
    if (!spelled.has_filename()) spelled = spelled.parent_path();  // "/data/media/" names "/data/media"
    return spelled;
}

// The path below this media folder that an absolute, lexically normal path
// into another folder of the media folder's name stands for; none when the
// path is below the media folder already or names no such folder.
std::optional<fs::path> relocated(const fs::path& candidate, const fs::path& spelled) {
    if (!candidate.is_absolute() || isBelow(candidate, spelled)) return std::nullopt;
    const fs::path name = spelled.filename();
    std::vector<fs::path> parts(candidate.begin(), candidate.end());
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    // The last component of that name: a data folder may itself lie below a
    // folder named "media" (a mounted drive), the program makes none inside.
    for (std::size_t i = parts.size(); i-- > 1;) {
        if (parts[i - 1] != name) continue;
        fs::path below = spelled;
        for (std::size_t j = i; j < parts.size(); ++j) below /= parts[j];
        return below;
    }
    return std::nullopt;
}

}  // namespace

std::string settledMediaPath(const fs::path& mediaFolder, std::string_view storedPath) {
    if (storedPath.empty()) return std::string(storedPath);
    const std::optional<fs::path> moved =
        relocated(pathFromUtf8(storedPath).lexically_normal(), spelledFolder(mediaFolder));
    return moved ? pathToUtf8(*moved) : std::string(storedPath);
}

std::optional<fs::path> managedMediaFolder(const fs::path& folder) {
    fs::path spelled = fs::absolute(folder).lexically_normal();
    if (!spelled.has_filename()) spelled = spelled.parent_path();  // "/data/media/" names "/data/media"
    std::error_code error;
    const fs::file_status own = fs::symlink_status(spelled, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("symlink_status", spelled, error);
    }
    // A link in the folder's place could lead anywhere, "/" included, and then
    // every path below it, ".." steps too, would count as inside.
    if (!fs::is_directory(own)) return std::nullopt;
    const fs::path real = fs::canonical(spelled, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("canonical", spelled, error);
    }
    const fs::path parent = fs::canonical(spelled.parent_path(), error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("canonical", spelled.parent_path(), error);
    }
    if (real != parent / spelled.filename()) return std::nullopt;
    return real;
}

std::optional<fs::path> resolveMediaPath(const fs::path& mediaFolder, std::string_view storedPath) {
    if (storedPath.empty()) return std::nullopt;
    const fs::path stored = pathFromUtf8(storedPath);
    const std::optional<fs::path> media = managedMediaFolder(mediaFolder);
    if (!media) return std::nullopt;
    const fs::path spelled = spelledFolder(mediaFolder);

    // Refuse paths that name another place before touching the file system.
    fs::path candidate = (stored.is_absolute() ? stored : spelled / stored).lexically_normal();
    if (!isBelow(candidate, *media)) {
        if (auto moved = relocated(candidate, spelled)) candidate = std::move(*moved);
    }
    if (!isBelow(candidate, spelled) && !isBelow(candidate, *media)) return std::nullopt;

    std::error_code error;
    const fs::path real = fs::canonical(candidate, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("canonical", candidate, error);
    }
    if (!isBelow(real, *media)) return std::nullopt;
    const fs::file_status status = fs::status(real, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("status", real, error);
    }
    if (!fs::is_regular_file(status)) return std::nullopt;
    return real;
}

std::vector<std::uint8_t> readImageFile(const fs::path& path) {
    const FileDescriptor fd = openRegularFile(path);
    if (!fd.valid()) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw std::runtime_error("Cannot read image/drawing.");
    if (static_cast<std::uintmax_t>(info.st_size) > kImageByteLimit) {
        throw std::runtime_error("Referenced image/drawing exceeds 100 MB.");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("Cannot read image/drawing.");
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace pole
