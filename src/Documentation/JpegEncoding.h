#pragma once

#include "Core/ImageData.h"
#include "Documentation/CameraFrames.h"

namespace pole::camera {

// The JPEG quality of a captured photograph, in Qt's 0 to 100 scale.
inline constexpr int kJpegQuality = 95;

// Encodes a frame as a JPEG photograph ("image/jpeg") of the frame's size,
// taking blue, green and red of each pixel. Throws "Invalid camera frame." for
// a frame whose pixels do not match its size, "Camera JPEG exceeds 100 MB."
// above 104,857,600 bytes, and the camera failure message for an encoder that
// is missing or fails.
ImageData encodeJpeg(const Frame& frame);

}  // namespace pole::camera
