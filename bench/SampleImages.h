#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pole::bench {

// A camera-like JPEG of about 300 KB: sky, ground and a pole with sensor
// noise. The variant (0, 1, 2) changes the scene; the record number is
// written into a comment segment so that no two records share bytes.
std::vector<std::uint8_t> samplePhoto(int variant, std::uint64_t record);

// The drawing bitmap as the drawing screen writes it: 1024 by 1024 pixels,
// 32 bits per pixel, a white canvas with the pole circle and a few strokes,
// uncompressed (about 4 MB).
std::vector<std::uint8_t> sampleDrawing(std::uint64_t record);

// The strokes text of the drawing above, as the drawing canvas stores it.
std::string sampleDrawingStrokes(std::uint64_t record);

}  // namespace pole::bench
