/*
 * Saves a drawing in the order bitmap, record field, database, so the field is not changed until
 * the new file has been written. The two file names alternate, and the record's current path
 * decides which one is next. An exception at any of these steps leads to the field being put back
 * and the reason returned.
 */
#include "Documentation/DrawingSave.h"

#include "Core/Files.h"
#include "Core/MediaFolders.h"
#include "Documentation/DrawingBitmap.h"
#include "Records/Database.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace pole {

// Only the last path component is compared: "media/7/drawing-a.bmp" gives "drawing-b.bmp", and
// that in turn gives "drawing-a.bmp".
std::string nextDrawingFileName(const std::string& drawingPath) {
    if (!drawingPath.empty() && pathFromUtf8(drawingPath).filename() == "drawing-a.bmp") return "drawing-b.bmp";
    return "drawing-a.bmp";
}

DrawingSaveOutcome saveDrawingFiles(Inspection& record, Database& database, const std::vector<DrawingStroke>& strokes,
                                    const CalculatorLayer& layer) {
    const auto stored = record.fields.find("drawing_path");
    const bool hadPath = stored != record.fields.end();
    const std::string previousPath = hadPath ? stored->second : std::string();
    try {
        const fs::path folder = makeMediaFolder(database.mediaFolder(), std::to_string(record.id));
        const fs::path target = folder / nextDrawingFileName(previousPath);
        saveDrawingBitmap(target, strokes, layer);
        record.fields["drawing_path"] = pathToUtf8(target);
        database.savePole(record);
        return {true, "Drawing saved locally (1024 \u00d7 1024)."};
    } catch (const std::exception& error) {
        if (hadPath) {
            // With the old value back, the next attempt picks the same target name again. A field
            // that did not exist is erased, not left empty.
            record.fields["drawing_path"] = previousPath;
        } else {
            record.fields.erase("drawing_path");
        }
        return {false, std::string("Drawing save failed: ") + error.what()};
    }
}

}  // namespace pole
