#pragma once

#include "Calculators/DecayPoint.h"
#include "Core/DrawingStrokes.h"
#include "Core/Inspection.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pole {

class Database;

// The file the next drawing bitmap goes to: "drawing-b.bmp" when the stored
// drawing_path names "drawing-a.bmp", else "drawing-a.bmp". The file the record
// points at is never overwritten while it is current.
std::string nextDrawingFileName(const std::string& drawingPath);

// What a drawing save leaves for the status line.
struct DrawingSaveOutcome {
    bool saved = false;
    std::string status;  // "Drawing saved locally (1024 × 1024)." or "Drawing save failed: " + reason
};

// Renders the drawing into the record's folder of the media folder
// (media/<row id>, made when missing) under the alternating file name, points
// drawing_path at the new file and saves the record, so that the database
// keeps a copy of the bitmap. On any failure drawing_path keeps its earlier
// value and the outcome carries the reason; nothing is thrown.
DrawingSaveOutcome saveDrawingFiles(Inspection& record, Database& database, const std::vector<DrawingStroke>& strokes,
                                    const CalculatorLayer& layer);

}  // namespace pole
