#pragma once

#include "Records/Database.h"

#include "support/PassingRecord.h"
#include "support/RawConnection.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::test {

// A records database in a private data folder, and a second connection of the
// test's own with which the stored rows are checked.
class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<Database>(dataFolder.path() / "inspections.sqlite3", "Dana Reyes",
                                        "Eastern Standard Time", true);
        check = std::make_unique<RawConnection>(dataFolder.path() / "inspections.sqlite3");
    }

    // All rows of a query, each column as text or NULL.
    std::vector<SqlRow> sql(const std::string& query) { return check->rows(query); }
    // The single value of a one-row, one-column query.
    std::optional<std::string> value(const std::string& query) { return check->value(query); }
    void run(const std::string& statement) { check->run(statement); }

    std::filesystem::path media() const { return dataFolder.path() / "media"; }

    TempDir dataFolder;
    std::unique_ptr<Database> db;
    std::unique_ptr<RawConnection> check;
};

}  // namespace pole::test
