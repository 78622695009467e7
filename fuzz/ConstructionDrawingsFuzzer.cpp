// A construction drawing file: the drawings folder's listing, the bounded
// read of the file and the decoding of its picture, as the drawings viewer
// takes them.
#include "Calculators/ConstructionDrawingPicture.h"
#include "Calculators/ConstructionDrawings.h"
#include "FuzzSupport.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

QGuiApplication* application = nullptr;

}  // namespace

// The program decodes its drawings with its application running (the image
// format plugins, and the fonts a vector picture may use, need it).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    application = new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input lies alone in its folder as the family's only drawing.
    const fs::path written = pole::fuzz::writeInput(data, size, "A12.png");
    const fs::path folder = written.parent_path();
    const std::vector<fs::path> drawings = pole::constructionDrawings(folder, 'A');
    FUZZ_CHECK(drawings.size() == 1 && drawings.front() == written);
    FUZZ_CHECK(pole::constructionDrawingName(written) == "A12");
    FUZZ_CHECK(pole::constructionDrawings(folder, 'B').empty());

    const std::string bytes = pole::readConstructionDrawing(written);
    FUZZ_CHECK(bytes.size() == size && bytes == pole::fuzz::inputText(data, size));

    try {
        const QImage picture = pole::readConstructionDrawingPicture(written);
        FUZZ_CHECK(!picture.isNull());
        FUZZ_CHECK(static_cast<std::int64_t>(picture.width()) * picture.height() <=
                   pole::kConstructionDrawingPixelLimit);
    } catch (const std::runtime_error& error) {
        // The viewer shows the reason after "Drawing unavailable: ".
        FUZZ_CHECK(error.what()[0] != '\0');
    }
    return 0;
}
