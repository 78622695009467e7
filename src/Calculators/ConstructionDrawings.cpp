#include "Calculators/ConstructionDrawings.h"

#include "Core/Files.h"
#include "Core/Inspection.h"
#include "Core/Text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace pole {
namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isDrawingOf(const fs::path& file, char family) {
    const std::string stem = file.stem().string();
    return !stem.empty() && asciiUpper(stem.front()) == family && asciiLower(file.extension().string()) == ".png";
}

// Names without a number after the first character, or with one beyond 32
// bits, rank last.
std::uint32_t rank(const std::string& name) { return static_cast<std::uint32_t>(parseIndexAfterPrefix(name)); }

}  // namespace

std::string constructionDrawingName(const fs::path& drawing) { return drawing.stem().string(); }

std::vector<fs::path> constructionDrawings(const fs::path& folder, char family) {
    if (family != 'A' && family != 'B' && family != 'C') throw std::invalid_argument("Unknown construction family.");
    std::error_code error;
    const fs::file_status folderStatus = fs::status(folder, error);
    if (folderStatus.type() == fs::file_type::not_found) return {};
    if (error) throw fs::filesystem_error("Cannot read the construction drawings", folder, error);

    std::vector<fs::path> drawings;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // A link could offer any file of the system as a drawing.
        if (!isDrawingOf(entry.path(), family) || !entry.is_regular_file() || entry.is_symlink()) continue;
        // The name becomes the code stored in the record, which holds text only.
        if (!isValidUtf8(entry.path().filename().string())) {
            throw std::runtime_error("A construction drawing's file name is not UTF-8 text.");
        }
        drawings.push_back(entry.path());
    }
    std::sort(drawings.begin(), drawings.end(), compareConstructionDrawings);
    return drawings;
}

std::string readConstructionDrawing(const fs::path& drawing) {
    const FileDescriptor fd(::open(drawing.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw std::runtime_error("The drawing could not be read.");
    }
    if (static_cast<std::uint64_t>(info.st_size) > kConstructionDrawingByteLimit) {
        throw std::runtime_error("The drawing is too large to show.");
    }
    const std::optional<FileBytes> read = readOpenFile(fd.get(), kConstructionDrawingByteLimit);
    if (!read) throw std::runtime_error("The drawing could not be read.");
    if (read->tooLarge) throw std::runtime_error("The drawing is too large to show.");
    return read->bytes;
}

bool compareConstructionDrawings(const fs::path& a, const fs::path& b) {
    const std::string first = constructionDrawingName(a);
    const std::string second = constructionDrawingName(b);
    const std::uint32_t firstRank = rank(first);
    const std::uint32_t secondRank = rank(second);
    if (firstRank != secondRank) return firstRank < secondRank;
    return first < second;
}

}  // namespace pole
