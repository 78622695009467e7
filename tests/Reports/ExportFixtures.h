#pragma once

#include "Core/ImageData.h"
#include "Core/Inspection.h"
#include "Records/Database.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pole::test {

// Small pictures whose first bytes carry their type's signature.
ImageData pngImage();
ImageData jpegImage();
// Bytes a drawing file holds.
std::string bitmapBytes();

// An Access/GeoPackage definition of the fields, given as source and heading.
ExportDefinition accessDefinition(const std::vector<std::pair<std::string, std::string>>& fields,
                                  std::string name = "Inspections");

// The value (a table, a definition, records) after the change, for tables of
// cases that each spoil one thing.
template <typename T, typename Change>
T changed(T value, Change change) {
    change(value);
    return value;
}

// A position fix at the coordinates.
GpsReading fixAt(double latitude, double longitude);

// A records database in a private folder, and an empty folder "out" beside
// it for the exports, where nothing but the target may stay behind.
class ExportFixture : public ::testing::Test {
protected:
    ExportFixture();

    // Names of the files in "out".
    std::set<std::string> filesInOut() const;
    // The text of the record's id.
    std::string id(const Inspection& record) const { return std::to_string(record.id); }

    TempDir dir;
    Database db{dir / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false};
    std::filesystem::path out = dir / "out";
};

}  // namespace pole::test
