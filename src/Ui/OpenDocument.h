#pragma once

#include <filesystem>

namespace pole::ui {

// Opens the file in the desktop's default viewer for its type. False when no
// regular file stands at the path or the desktop could not hand it to a viewer.
bool openDocument(const std::filesystem::path& file);

}  // namespace pole::ui
