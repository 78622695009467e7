// A photograph file the user picks, recognised by its content: refused with a
// sentence, or taken whole as a JPEG or PNG. The decoders recognise a JPEG by
// its first two bytes, so a file that only starts like one is taken here and
// then refused by the records database with its own sentence when stored.
#include "Core/ImageData.h"
#include "Documentation/PhotoImport.h"
#include "FuzzSupport.h"

#include <cstring>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "photo.jpg");
    try {
        const ImageData image = readPhotoFile(path);
        FUZZ_CHECK(image.mimeType == "image/jpeg" || image.mimeType == "image/png");
        FUZZ_CHECK(image.bytes.size() == size && (size == 0 || std::memcmp(image.bytes.data(), data, size) == 0));
        if (image.mimeType == "image/png") FUZZ_CHECK(imageMatchesMime(image));
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
