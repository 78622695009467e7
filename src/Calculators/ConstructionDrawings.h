#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pole {

// The drawings of one construction family (A, B or C) in the drawings folder:
// the regular files directly in it whose name begins with the family letter in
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

}  // namespace pole
