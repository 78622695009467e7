#pragma once

#include "Core/Inspection.h"
#include "Core/Progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pole {

class AccessEngine;
class Database;

// The most columns an Access table holds, and the largest file the export
// hands over.
inline constexpr std::size_t kAccessMaxColumns = 255;
inline constexpr std::uintmax_t kAccessMaxFileBytes = 1'999'999'999;

// Throws the engine's sentence ("Microsoft Access data components are
// unavailable. ...") when it cannot create the objects the export starts
// with: asked before the records are read, so that a machine without the
// engine says so at once.
void requireAccessEngine(AccessEngine& engine);

// Writes the table into a new Access database through the engine: one table
// named by the definition, a LONG column for EDM and a LONGTEXT column for
// every other text field, then one attachment column per image field holding
// each record's picture. The engine writes a temporary sibling of the target,
// which replaces the target only when it is complete and within the size
// limit; on any failure the target is as it was and no temporary file
// remains. Throws std::runtime_error with the sentence to show. Reports its
// progress as the rows are written (an exception from the callback stops the
// export).
void exportAccess(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                  AccessEngine& engine, const Progress& progress = {});

// The same through the engine of this platform (systemAccessEngine).
void exportAccess(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                  const Progress& progress = {});

}  // namespace pole
