#include "Documentation/CameraFrames.h"

#include <fmt/format.h>

#include <cstring>
#include <new>

namespace pole::camera {

namespace {

std::uint64_t magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

Frame emptyFrame(std::uint32_t width, std::uint32_t height) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    return frame;
}

}  // namespace

std::string cameraFailureMessage(std::string_view label, std::uint32_t code) {
    return fmt::format("{} failed (0x{:08X}). Check camera permissions and close other apps using the camera.", label,
                       code);
}

std::runtime_error cameraFailure(std::string_view label, std::uint32_t code) {
    return std::runtime_error(cameraFailureMessage(label, code));
}

StreamSnapshot readStream(const StreamState& state) {
    std::lock_guard lock(state.mutex);
    return {state.latestFrame, state.errorText};
}

void recordStreamFailure(StreamState& state, std::string_view message) noexcept {
    if (state.stopping) return;
    try {
        std::lock_guard lock(state.mutex);
        state.errorText.assign(message);
    } catch (...) {
        // Without memory for the text the stream simply keeps its earlier state.
    }
}

Frame copyFrameRows(const std::uint8_t* firstRow, std::ptrdiff_t pitch, std::uint32_t width, std::uint32_t height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (magnitude(pitch) < rowBytes) throw std::runtime_error("Invalid camera frame stride.");
    Frame frame = emptyFrame(width, height);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint8_t* source = firstRow + static_cast<std::ptrdiff_t>(row) * pitch;
        std::memcpy(frame.pixels.data() + row * rowBytes, source, rowBytes);
    }
    return frame;
}

Frame copyFrameBuffer(const std::uint8_t* buffer, std::size_t length, std::int64_t stride, std::uint32_t width,
                      std::uint32_t height) {
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 4;
    const std::uint64_t step = magnitude(stride);
    if (buffer == nullptr || step < rowBytes || height == 0 || step > length / height) {
        throw std::runtime_error("Camera returned an incomplete frame.");
    }
    const std::uint8_t* top = stride < 0 ? buffer + step * (height - 1) : buffer;
    return copyFrameRows(top, static_cast<std::ptrdiff_t>(stride), width, height);
}

bool offerFrame(StreamState& state, std::uint64_t now, std::uint32_t width, std::uint32_t height,
                const std::function<Frame()>& copy) {
    if (state.stopping) return false;
    {
        std::lock_guard lock(state.mutex);
        if (!state.errorText.empty()) return false;
    }
    const std::uint64_t last = state.lastFrameTime;
    if (last != 0 && now - last <= kFrameIntervalMilliseconds) return false;
    try {
        if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > kLargestFramePixels) {
            throw std::runtime_error("Unsupported camera frame dimensions.");
        }
        auto frame = std::make_shared<const Frame>(copy());
        if (frame->width != width || frame->height != height ||
            frame->pixels.size() != static_cast<std::size_t>(width) * height * 4) {
            throw std::runtime_error("Camera returned an incomplete frame.");
        }
        if (state.stopping) return false;
        {
            std::lock_guard lock(state.mutex);
            state.latestFrame = std::move(frame);
        }
        state.lastFrameTime = now;
        return true;
    } catch (const std::bad_alloc&) {
        recordStreamFailure(state, cameraFailureMessage("Camera pixel buffer"));
    } catch (const std::exception& error) {
        recordStreamFailure(state, error.what());
    } catch (...) {
        recordStreamFailure(state, cameraFailureMessage("Camera frame"));
    }
    return false;
}

}  // namespace pole::camera
