#pragma once

#include "Records/Database.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pole::test {

// One row of an SQL query as texts; NULL stays apart from the empty text.
using SqlRow = std::vector<std::optional<std::string>>;

// A records database in a private data folder, and a second connection of the
// test's own with which the stored rows are checked.
class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<Database>(dataFolder.path() / "inspections.sqlite3", "Dana Reyes",
                                        "Eastern Standard Time", true);
        ASSERT_EQ(sqlite3_open_v2((dataFolder.path() / "inspections.sqlite3").c_str(), &check,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override { sqlite3_close(check); }

    // All rows of a query, each column as text or NULL.
    std::vector<SqlRow> sql(const std::string& query) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(check, query.c_str(), -1, &statement, nullptr), SQLITE_OK)
            << sqlite3_errmsg(check);
        std::vector<SqlRow> rows;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            SqlRow row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // The single value of a one-row, one-column query.
    std::optional<std::string> value(const std::string& query) {
        const auto rows = sql(query);
        EXPECT_EQ(rows.size(), 1u) << query;
        return rows.empty() || rows[0].empty() ? std::nullopt : rows[0][0];
    }

    void run(const std::string& statement) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(check, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    }

    std::filesystem::path media() const { return dataFolder.path() / "media"; }

    TempDir dataFolder;
    std::unique_ptr<Database> db;
    sqlite3* check = nullptr;
};

// A record that passes the header and field checks.
inline Inspection completeRecord(Inspection record) {
    record.header.jobNumber = "J-1";
    record.header.weather = "Rain";
    record.header.mapNumber = "M-7";
    record.header.inspector = "Dana Reyes";
    record.poleNumber = "P-100";
    record.fields["vintage"] = "1975";
    record.fields["species"] = "DF";
    record.fields["preservative"] = "P";
    record.fields["class"] = "4";
    record.fields["height"] = "40";
    record.fields["original"] = "40";
    record.inspectionMethods = {"S"};
    return record;
}

}  // namespace pole::test
