// Drawing strokes text: never throws; every stroke has a point, a width of 1
// to 200 and its points inside the pole circle.
#include "Core/DrawingStrokes.h"
#include "FuzzSupport.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::vector<DrawingStroke> strokes = parseDrawingStrokes(fuzz::inputText(data, size));
    for (const DrawingStroke& stroke : strokes) {
        FUZZ_CHECK(!stroke.points.empty());
        FUZZ_CHECK(std::isfinite(stroke.width) && stroke.width >= 1.0f && stroke.width <= 200.0f);
        for (const DrawingPoint& point : stroke.points) {
            FUZZ_CHECK(std::isfinite(point.x) && std::isfinite(point.y));
            const float dx = point.x - kPoleCircleCentre;
            const float dy = point.y - kPoleCircleCentre;
            FUZZ_CHECK(std::sqrt(dx * dx + dy * dy) <= kPoleCircleRadius + 0.01f);
        }
    }
    return 0;
}
