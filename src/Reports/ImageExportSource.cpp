#include "Reports/ImageExportSource.h"

#include "Configuration/ExportDefinitions.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Records/Database.h"

#include <stdexcept>
#include <string>

namespace pole {

std::optional<ImageData> loadImageExportSource(const Database& database, const Inspection& record,
                                               std::string_view source) {
    if (!isImageExportSource(source)) throw std::runtime_error("Not an image export source.");
    const bool drawing = source == "decay_diagram";
    const std::int32_t slot = drawing ? 0 : source.back() - '0';
    if (!drawing) {
        if (auto stored = database.photo(record.id, slot)) return stored;
    }
    const std::string& path =
        inspectionFieldValue(record, drawing ? std::string("drawing_path") : "photo" + std::to_string(slot));
    if (path.empty()) return std::nullopt;
    if (!isValidUtf8(path)) throw std::runtime_error("Invalid UTF-8 export text.");
    const std::optional<std::filesystem::path> file = resolveMediaPath(database.mediaFolder(), path);
    if (!file) throw std::runtime_error("A referenced image/drawing file is missing or unreadable.");

    ImageData image;
    image.bytes = readImageFile(*file);
    if (drawing) {
        image.mimeType = "image/bmp";
    } else {
        // Only the first byte tells PNG from JPEG.
        image.mimeType = image.bytes.size() >= 2 && image.bytes[0] == 0x89 ? "image/png" : "image/jpeg";
    }
    return image;
}

}  // namespace pole
