#pragma once

#include <QPixmap>
#include <QSize>

#include <filesystem>
#include <optional>

namespace pole::ui {

// Draws an SVG file, or scales a raster file (PNG, JPEG, BMP), to the given size in
// device-independent pixels at the given pixel ratio. Empty when the file is
// missing or unreadable.
std::optional<QPixmap> loadIconPixmap(const std::filesystem::path& file, QSize size, qreal devicePixelRatio = 1.0);

}  // namespace pole::ui
