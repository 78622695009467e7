#include "Core/MediaFiles.h"

#include "Core/Files.h"
#include "Core/ImageData.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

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

}  // namespace

std::optional<fs::path> resolveMediaPath(const fs::path& mediaFolder, std::string_view storedPath) {
    if (storedPath.empty()) return std::nullopt;
    const fs::path stored = pathFromUtf8(storedPath);
    std::error_code error;
    const fs::path spelled = fs::absolute(mediaFolder).lexically_normal();
    const fs::path media = fs::canonical(mediaFolder, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("canonical", mediaFolder, error);
    }

    // Refuse paths that name another place before touching the file system.
    const fs::path candidate = (stored.is_absolute() ? stored : spelled / stored).lexically_normal();
    if (!isBelow(candidate, spelled) && !isBelow(candidate, media)) return std::nullopt;

    const fs::path real = fs::canonical(candidate, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("canonical", candidate, error);
    }
    if (!isBelow(real, media)) return std::nullopt;
    const fs::file_status status = fs::status(real, error);
    if (error) {
        if (isMissing(error)) return std::nullopt;
        throw fs::filesystem_error("status", real, error);
    }
    if (!fs::is_regular_file(status)) return std::nullopt;
    return real;
}

std::vector<std::uint8_t> readImageFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    const std::streamoff size = in.tellg();
    if (size < 0) throw std::runtime_error("Cannot read image/drawing.");
    if (static_cast<std::uintmax_t>(size) > kImageByteLimit) {
        throw std::runtime_error("Referenced image/drawing exceeds 100 MB.");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (bytes.empty()) return bytes;
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size) || in.gcount() != size) {
        throw std::runtime_error("Cannot read image/drawing.");
    }
    return bytes;
}

}  // namespace pole
