#pragma once

#include "Core/Inspection.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pole::bench {

// A data folder as an inspector's device holds it after weeks of work:
// "inspections.sqlite3" with N records, "media" with the drawing bitmaps of
// the records that have one, and "settings.xml".
struct GeneratedFolder {
    std::filesystem::path root;
    std::filesystem::path database;
    std::size_t records = 0;
    std::size_t recordsWithMedia = 0;
};

// Every twentieth record (5 %) carries three photographs and a drawing.
bool carriesMedia(std::size_t index);

// The pole number of the record with the given index (0-based, in creation order).
std::string samplePoleNumber(std::size_t index);

// The record with the given index, as the editing screens leave it before
// it is saved: header, pole data, lists, notes, GPS fix and custom slots.
// Every hundredth record and the last one are Drafts, the rest Completed.
// A record with media names its drawing file under mediaFolder.
Inspection sampleRecord(std::size_t index, std::size_t count, const std::filesystem::path& mediaFolder);

// Builds the folder (which must not exist) with `records` records in one
// transaction. The rows are written with the values and bindings that
// Database::savePole, Database::setPhoto and Database::completeInspection
// use, so they are stored exactly as the program stores them;
// checkStoredForm proves it on every run. Without media, the same records are
// written without their photographs and drawings (no bytes in the rows, no
// drawing files, no drawing named): a folder of megabytes instead of gigabytes.
GeneratedFolder generateDataFolder(const std::filesystem::path& root, std::size_t records,
                                   const std::filesystem::path& settingsSeed, bool withMedia = true);

// Stores a record with media through the Database API in one scratch folder
// and through the generator in another, and throws when any column differs.
void checkStoredForm(const std::filesystem::path& scratch);

}  // namespace pole::bench
