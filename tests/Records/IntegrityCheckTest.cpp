/*
 * Compares the text from IntegrityCheck with that of Database::integrityCheck and of SQLite's own
 * check, on an intact file that a Database still holds open and on one with a deliberately broken
 * index. A file that cannot be opened and a cancelled check must both come out of run() as
 * exceptions with a set text.
 */
#include "Records/IntegrityCheck.h"

#include "Records/Database.h"

#include "SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pole {
namespace {

namespace fs = std::filesystem;

TEST(IntegrityCheck, GivesTheTextOfTheProgramsOwnCheckFromAConnectionOfItsOwn) {
    test::TempDir dir;
    const fs::path file = dir / "inspections.sqlite3";
    Database database(file, "Inspector", "", false);
    database.createInspection(std::nullopt);
    IntegrityCheck check(file);
    EXPECT_EQ(check.run(), "ok");
    EXPECT_EQ(database.integrityCheck(), "ok");

    // An index that no longer matches its table: both checks report the same
    // damage, not "ok".
    const fs::path damaged = dir / "damaged.sqlite3";
    {
        test::RawConnection raw(damaged);
        raw.run(
            "CREATE TABLE t(a TEXT); CREATE INDEX ta ON t(a);"
            "CREATE TABLE u(a TEXT); CREATE INDEX ua ON u(a);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50) "
            "INSERT INTO t SELECT printf('row %d', i) FROM n;"
            "INSERT INTO u VALUES ('other');");
        const std::string other = raw.query("SELECT rootpage FROM sqlite_master WHERE name='ua'");
        // ta now points at the root page of ua, so the 50 rows of t face an index with the single
        // entry 'other'. SQLite refuses a plain UPDATE of sqlite_master, hence the writable_schema
        // switch around it.
        raw.run("PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage=" + other +
                " WHERE name='ta'; PRAGMA writable_schema=OFF;");
    }
    IntegrityCheck damagedCheck(damaged);
    const std::string text = damagedCheck.run();
    EXPECT_NE(text, "ok");
    // The shell's output is cut to the length of text, so a trailing newline or further lines
    // there do not count as a difference.
    EXPECT_EQ(text, test::sqliteShell(damaged, "PRAGMA integrity_check").substr(0, text.size()));
}

TEST(IntegrityCheck, FailuresAndCancellationAreThrown) {
    test::TempDir dir;
    IntegrityCheck missing(dir / "missing.sqlite3");
    EXPECT_THAT([&] { missing.run(); }, test::ThrowsWithText("unable to open database file"));
    EXPECT_FALSE(fs::exists(dir / "missing.sqlite3")) << "the check creates nothing";

    const fs::path file = dir / "inspections.sqlite3";
    { Database database(file, "Inspector", "", false); }
    IntegrityCheck cancelled(file);
    // The request comes before run() starts and must still be in force when it does.
    cancelled.cancel();
    EXPECT_THAT([&] { cancelled.run(); }, test::ThrowsWithText("Integrity check cancelled."));
}

}  // namespace
}  // namespace pole
