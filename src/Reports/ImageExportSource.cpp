#include "Reports/ImageExportSource.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Records/Database.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>

namespace pole {

namespace {

// The bytes of the source's file or stored drawing; none when the record has
// no such image.
std::optional<std::vector<std::uint8_t>> imageBytes(const Database& database, const Inspection& record, bool drawing,
                                                    std::int32_t slot) {
    const std::string& path =
        inspectionFieldValue(record, drawing ? std::string("drawing_path") : "photo" + std::to_string(slot));
    if (path.empty()) return std::nullopt;
    if (!isValidUtf8(path)) throw std::runtime_error("Invalid UTF-8 export text.");
    if (drawing) return database.drawing(record);
    const std::optional<std::filesystem::path> file = resolveMediaPath(database.mediaFolder(), path);
    if (!file) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");
    return readImageFile(*file);
}

}  // namespace

std::optional<ImageData> loadImageExportSource(const Database& database, const Inspection& record,
                                               std::string_view source) {
    if (!isImageExportSource(source)) throw std::runtime_error("Not an image export source.");
    const bool drawing = source == "decay_diagram";
    const std::int32_t slot = drawing ? 0 : source.back() - '0';
    if (!drawing) {
        if (auto stored = database.photo(record.id, slot)) return stored;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = imageBytes(database, record, drawing, slot);
    } catch (const std::runtime_error& error) {
        // Among thousands of records the user needs to know which one to mend.
        throw std::runtime_error(fmt::format("{} Record {}, {}.", error.what(), record.id,
                                             drawing ? std::string("drawing") : fmt::format("photo {}", slot)));
    }
    if (!bytes) return std::nullopt;

    ImageData image;
    image.bytes = std::move(*bytes);
    if (drawing) {
        image.mimeType = "image/bmp";
    } else {
        // Only the first byte tells PNG from JPEG.
        image.mimeType = image.bytes.size() >= 2 && image.bytes[0] == 0x89 ? "image/png" : "image/jpeg";
    }
    return image;
}

}  // namespace pole
