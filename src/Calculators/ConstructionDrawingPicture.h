#pragma once

#include <QImage>

#include <filesystem>

namespace pole {

// The picture of a construction drawing, decoded from its file as PNG
// whatever its content. The file is bounded in bytes (readConstructionDrawing)
// and the picture in pixels, from its header, before anything is decoded.
// Throws std::runtime_error with the reason: "The drawing is too large to
// show.", "The drawing could not be read." or the decoder's own words. Safe
// on any thread.
QImage readConstructionDrawingPicture(const std::filesystem::path& file);

}  // namespace pole
