#pragma once

#include "Records/Database.h"

#include "support/TempDir.h"
#include "support/VeskTestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pole::test {

// A data folder whose sync.ini names a loopback VESK test server trusted
// through the test's own certificate authority, and a configuration folder
// of the user's own for the credential key.
class SyncFixture : public ::testing::Test, public VeskTestServer {
protected:
    SyncFixture() { writeSyncIni("/sync/"); }

    void writeSyncIni(const std::string& basePath) const { writeSyncIniIn(data.path(), basePath); }
    std::filesystem::path syncIni() const { return data / "sync.ini"; }

    // A records database in the data folder holding records with these pole numbers.
    Database& database(const std::vector<std::string>& poles = {"P-1", "P-2", "P-3"}) {
        if (!db) {
            db = std::make_unique<Database>(data / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
            for (const std::string& pole : poles) {
                Inspection record = db->createInspection(std::nullopt);
                record.poleNumber = pole;
                db->savePole(record);
            }
        }
        return *db;
    }

    TempDir data;
    std::unique_ptr<Database> db;
};

}  // namespace pole::test
