#pragma once

#include "Documentation/CameraFrames.h"

#include <functional>
#include <memory>
#include <vector>

namespace pole::camera {

// One opened camera: it delivers its pictures into a stream state that the
// capture window reads. The window talks to cameras only through this
// interface, so that tests can play a camera of their own.
class CameraSource {
public:
    CameraSource() : state_(std::make_shared<StreamState>()) {}
    virtual ~CameraSource() = default;
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // Opens the camera and starts its frames; throws std::runtime_error whose
    // text is the sentence to show. Called once, on a fresh source.
    virtual void open(const CameraDevice& camera) = 0;

    // Sets the stopping flag first, so that deliveries still in flight change
    // nothing, then releases the camera. Never fails; safe to call again.
    virtual void stop() noexcept = 0;

    const std::shared_ptr<StreamState>& state() const { return state_; }

private:
    std::shared_ptr<StreamState> state_;
};

// Makes a fresh, unopened camera source.
using CameraSourceFactory = std::function<std::unique_ptr<CameraSource>()>;

}  // namespace pole::camera
