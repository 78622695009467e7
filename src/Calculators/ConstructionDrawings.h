#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pole {

// The largest drawing file read, and the most pixels one may decode to: the
// drawings are replaced by each installation, and a picture is decoded whole
// into memory.
inline constexpr std::size_t kConstructionDrawingByteLimit = 32 * 1024 * 1024;
inline constexpr std::int64_t kConstructionDrawingPixelLimit = 40'000'000;

// The drawings of one construction family (A, B or C) in the drawings folder:
// the regular files directly in it (a link is none, wherever it points) whose name begins with the family letter in
// either case and ends in ".png" in any case, in display order. A folder that
// does not exist holds none. Throws std::invalid_argument "Unknown
// construction family." for another letter, std::filesystem::filesystem_error
// when the folder or an entry cannot be read, and std::runtime_error when a
// drawing's name is not UTF-8 text.
std::vector<std::filesystem::path> constructionDrawings(const std::filesystem::path& folder, char family);

// Display order: by the number after the first character (A2 before A10; a
// name without one comes last), then by the name's bytes.
bool compareConstructionDrawings(const std::filesystem::path& a, const std::filesystem::path& b);

// The name a drawing is shown and chosen by: its file name without the
// extension, case kept (a12.PNG is a12).
std::string constructionDrawingName(const std::filesystem::path& drawing);

// The bytes of a drawing, to be decoded: a regular file, not reached through
// a link, of at most kConstructionDrawingByteLimit bytes. Throws
// std::runtime_error "The drawing is too large to show." or "The drawing
// could not be read.".
std::string readConstructionDrawing(const std::filesystem::path& drawing);

}  // namespace pole
