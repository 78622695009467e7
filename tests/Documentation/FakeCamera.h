#pragma once

#include "Documentation/CameraSource.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::camera::test {

// A picture of width by height, blue, green, red and a spare byte per pixel:
// the left half red, the right half blue, the spare byte zero (nothing may
// read it). Rows are padded to stride bytes (at least a row).
inline std::vector<std::uint8_t> twoColourPicture(std::uint32_t width, std::uint32_t height, std::size_t stride = 0) {
    if (stride < width * 4u) stride = width * 4u;
    std::vector<std::uint8_t> row(stride, 0xEE);
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* pixel = row.data() + x * 4;
        const bool left = x < width / 2;
        pixel[0] = left ? 0 : 200;
        pixel[1] = 0;
        pixel[2] = left ? 200 : 0;
        pixel[3] = 0;
    }
    std::vector<std::uint8_t> bytes(stride * height);
    for (std::uint32_t y = 0; y < height; ++y) std::copy(row.begin(), row.end(), bytes.begin() + y * stride);
    return bytes;
}

// What the fake cameras of one test did, and which of them fail to open.
struct FakeCameraLog {
    std::vector<std::string> opened;  // device ids, in order
    int stopped = 0;
    std::vector<std::string> failingIds;
    std::string failure;  // the sentence with which those fail
};

// A camera played by the test: it opens (or fails) and delivers the pictures
// the test hands it through the same path a real camera's frames take.
class FakeCameraSource : public CameraSource {
public:
    explicit FakeCameraSource(std::shared_ptr<FakeCameraLog> log) : log_(std::move(log)) {}
    ~FakeCameraSource() override { stop(); }

    void open(const CameraDevice& camera) override {
        log_->opened.push_back(camera.id);
        for (const auto& id : log_->failingIds) {
            if (id == camera.id) throw std::runtime_error(log_->failure);
        }
    }
    void stop() noexcept override {
        if (!state()->stopping.exchange(true)) ++log_->stopped;
    }

    // Delivers a two-colour picture at time now; true when it was taken.
    bool deliver(std::uint32_t width, std::uint32_t height, std::uint64_t now) {
        const auto bytes = twoColourPicture(width, height);
        return offerFrame(*state(), now, width, height,
                          [&] { return copyFrameBuffer(bytes.data(), bytes.size(), width * 4, width, height); });
    }
    // Makes a frame the latest frame as it is, bypassing every check.
    void publish(Frame frame) {
        std::lock_guard lock(state()->mutex);
        state()->latestFrame = std::make_shared<const Frame>(std::move(frame));
    }
    void disconnect() { recordStreamFailure(*state(), "Camera disconnected or stopped."); }

private:
    std::shared_ptr<FakeCameraLog> log_;
};

// Makes fake cameras and keeps a pointer to the newest one.
struct FakeCameras {
    std::shared_ptr<FakeCameraLog> log = std::make_shared<FakeCameraLog>();
    std::shared_ptr<FakeCameraSource*> newest = std::make_shared<FakeCameraSource*>(nullptr);

    CameraSourceFactory factory() const {
        return [log = log, newest = newest] {
            auto source = std::make_unique<FakeCameraSource>(log);
            *newest = source.get();
            return std::unique_ptr<CameraSource>(std::move(source));
        };
    }
    FakeCameraSource& camera() const { return **newest; }
};

}  // namespace pole::camera::test
