#pragma once

#include "Calculators/DecayPoint.h"
#include "Core/DrawingStrokes.h"

#include <filesystem>
#include <vector>

namespace pole {

// Size of the drawing bitmap in pixels; a pixel is one canvas unit.
inline constexpr int kDrawingBitmapSize = 1024;

// Renders the decay diagram into a 1024 by 1024 32-bit bitmap (white, the
// layer and strokes clipped to the pole circle, the outline 4 wide, all black
// and anti-aliased) and writes it as a BMP file at the target, replacing it
// whole and flushed to disk. With a base image, that image is first drawn
// stretched over the whole surface.
//
// Throws "Cannot initialize bitmap encoder" when no surface can be made,
// "Cannot read the drawing's base image." for an unreadable base image,
// "Unable to save drawing bitmap" when the file cannot be encoded or written,
// "Cannot open saved media for durable flush" or "Cannot flush media to local
// storage" when it cannot be flushed. On failure the target is unchanged.
void saveDrawingBitmap(const std::filesystem::path& target, const std::vector<DrawingStroke>& strokes,
                       const CalculatorLayer& layer, const std::filesystem::path& baseImage = {});

}  // namespace pole
