#include "Records/DatabaseCopy.h"
#include "Records/Sql.h"

#include "SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>

namespace pole {
namespace {

using test::RawConnection;

class SqlTest : public ::testing::Test {
protected:
    SqlTest() : db_(dir_ / "t.sqlite3") {
        db_.run("CREATE TABLE t(a TEXT NOT NULL,b BLOB);INSERT INTO t VALUES('x',NULL),('',x'0001');");
    }
    // True when no prepared statement is left on the connection.
    bool noStatementLeft() const { return sqlite3_next_stmt(db_.get(), nullptr) == nullptr; }

    test::TempDir dir_;
    RawConnection db_;
};

TEST_F(SqlTest, ExecDiscardsRowsAndRunsEveryKindOfStatement) {
    exec(db_.get(), "PRAGMA journal_mode=WAL");
    exec(db_.get(), "SELECT * FROM t");
    exec(db_.get(), "INSERT INTO t(a) VALUES('y')");
    EXPECT_EQ(db_.query("SELECT count(*) FROM t"), "3");
    EXPECT_TRUE(noStatementLeft());
}

TEST_F(SqlTest, FailuresCarrySqliteMessageAndLeaveNoStatement) {
    struct Case {
        const char* name;
        std::function<void(sqlite3*)> action;
        std::string message;
    };
    const std::vector<Case> cases{
        {"prepare", [](sqlite3* c) { exec(c, "INSERT INTO missing VALUES(1)"); }, "no such table: missing"},
        {"step", [](sqlite3* c) { execWithText(c, "INSERT INTO t(a) VALUES(NULL)", {}); },
         "NOT NULL constraint failed: t.a"},
        {"bind",
         [](sqlite3* c) {
             execWithText(c, "INSERT INTO t(a) VALUES(?)", {"1", "2"});
         },
         "column index out of range"},
        {"row in stepDone",
         [](sqlite3* c) {
             Statement s(c, "SELECT a FROM t");
             s.stepDone();
         },
         "Unexpected database row"},
        {"row in execWithText", [](sqlite3* c) { execWithText(c, "SELECT a FROM t WHERE a=?", {"x"}); },
         "Unexpected database row"},
        {"query step", [](sqlite3* c) { queryTextRows(c, "SELECT abs(-9223372036854775807-1)", {}, 1); },
         "integer overflow"},
        // A second file names itself before SQLite's message.
        {"prefixed prepare", [](sqlite3* c) { Statement s(c, "CREATE TABLE", "GeoPackage: "); },
         "GeoPackage: incomplete input"},
        {"prefixed step",
         [](sqlite3* c) {
             Statement s(c, "INSERT INTO t(a) VALUES(?)", "GeoPackage: ");
             s.stepDone();
         },
         "GeoPackage: NOT NULL constraint failed: t.a"},
        {"prefixed bind",
         [](sqlite3* c) {
             Statement s(c, "INSERT INTO t(a) VALUES(?)", "GeoPackage: ");
             s.bindText(2, "x");
         },
         "GeoPackage: column index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT([&] { c.action(db_.get()); }, test::ThrowsWithText(c.message));
        EXPECT_TRUE(noStatementLeft());
    }
}

TEST_F(SqlTest, QueryTextRowsFlattensRowsAndReadsNullAsEmpty) {
    EXPECT_TRUE(queryTextRows(db_.get(), "SELECT a FROM t WHERE a='none'", {}, 1).empty());
    EXPECT_EQ(queryTextRows(db_.get(), "SELECT a,b FROM t ORDER BY rowid", {}, 1), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(queryTextRows(db_.get(), "SELECT NULL,'',?,?2||?1", {"p", "q"}, 4),
              (std::vector<std::string>{"", "", "p", "qp"}));
    EXPECT_EQ(queryTextRows(db_.get(), "SELECT a,typeof(b) FROM t ORDER BY rowid", {}, 2),
              (std::vector<std::string>{"x", "null", "", "blob"}));
}

TEST_F(SqlTest, ExecWithTextBindsTextsInOrder) {
    execWithText(db_.get(), "INSERT INTO t(a,b) VALUES(?2,?1)", {"second", "first"});
    EXPECT_EQ(db_.query("SELECT a,b,typeof(b) FROM t WHERE rowid=3"), "first|second|text");
    execWithText(db_.get(), "INSERT INTO t(a) VALUES(?)", {""});
    EXPECT_EQ(db_.query("SELECT typeof(a),length(a) FROM t WHERE rowid=4"), "text|0");
}

TEST_F(SqlTest, ColumnBytesCopiesBlobsAndGivesEmptyForNull) {
    Statement statement(db_.get(), "SELECT b FROM t UNION ALL SELECT x'' ORDER BY 1");
    std::vector<std::vector<std::uint8_t>> values;
    while (statement.step()) values.push_back(statement.columnBytes(0));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(values[0].empty());  // NULL
    EXPECT_TRUE(values[1].empty());  // zero-length blob
    EXPECT_EQ(values[2], (std::vector<std::uint8_t>{0, 1}));
}

TEST_F(SqlTest, StatementBindsEveryKindAndReadsItBack) {
    exec(db_.get(), "CREATE TABLE k(i INTEGER,d REAL,s TEXT,b BLOB,n)");
    {
        Statement insert(db_.get(), "INSERT INTO k VALUES(?,?,?,?,?)");
        const std::uint8_t bytes[] = {0xFF, 0x00, 0x7F};
        insert.bindInt64(1, -9'000'000'000);
        insert.bindDouble(2, 2.5);
        insert.bindText(3, std::string_view("a\0b", 3));
        insert.bindBlob(4, bytes, sizeof bytes);
        insert.bindNull(5);
        insert.stepDone();
    }
    Statement read(db_.get(), "SELECT i,d,s,b,n FROM k");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.columnInt64(0), -9'000'000'000);
    EXPECT_EQ(read.columnDouble(1), 2.5);
    EXPECT_EQ(read.columnText(2), std::string("a\0b", 3));
    EXPECT_EQ(read.columnBytes(3), (std::vector<std::uint8_t>{0xFF, 0x00, 0x7F}));
    EXPECT_TRUE(read.columnIsNull(4));
    EXPECT_FALSE(read.columnIsNull(0));
    EXPECT_FALSE(read.step());
}

TEST_F(SqlTest, ResetRunsTheStatementAgainWithNothingBound) {
    Statement insert(db_.get(), "INSERT INTO t(a,b) VALUES(?,?)");
    insert.bindText(1, "one");
    insert.bindText(2, "kept?");
    insert.stepDone();
    insert.reset();
    insert.bindText(1, "two");
    insert.stepDone();
    insert.reset();
    EXPECT_EQ(db_.query("SELECT group_concat(a||':'||ifnull(b,'NULL'),',') FROM t WHERE rowid>2"),
              "one:kept?,two:NULL");
}

int countStatements(unsigned, void* counter, void*, void*) {
    ++*static_cast<int*>(counter);
    return 0;
}

TEST_F(SqlTest, SavepointRollsBackUnlessCommitted) {
    const std::string before = db_.query("SELECT rowid,a,hex(b) FROM t");
    const std::string bytes = test::readFile(dir_ / "t.sqlite3");
    try {
        exec(db_.get(), "SAVEPOINT pole_transaction");
        Savepoint savepoint(db_.get());
        exec(db_.get(), "DELETE FROM t");
        exec(db_.get(), "CREATE TABLE u(x)");
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(db_.query("SELECT rowid,a,hex(b) FROM t"), before);
    EXPECT_EQ(db_.query("SELECT count(*) FROM sqlite_master WHERE name='u'"), "0");
    EXPECT_TRUE(test::readFile(dir_ / "t.sqlite3") == bytes) << "a rolled-back write changed the file";
    EXPECT_TRUE(sqlite3_get_autocommit(db_.get()));

    int statements = 0;
    {
        exec(db_.get(), "SAVEPOINT pole_transaction");
        Savepoint savepoint(db_.get());
        exec(db_.get(), "DELETE FROM t WHERE a='x'");
        savepoint.commit();
        sqlite3_trace_v2(db_.get(), SQLITE_TRACE_STMT, countStatements, &statements);
    }
    sqlite3_trace_v2(db_.get(), 0, nullptr, nullptr);
    EXPECT_EQ(statements, 0) << "a committed guard runs nothing";
    EXPECT_EQ(db_.query("SELECT count(*) FROM t"), "1");
    EXPECT_TRUE(sqlite3_get_autocommit(db_.get()));
}

TEST_F(SqlTest, CommittedInnerSavepointIsUndoneWithTheOuterOne) {
    try {
        exec(db_.get(), "SAVEPOINT pole_transaction");
        Savepoint outer(db_.get());
        exec(db_.get(), "INSERT INTO t(a) VALUES('outer')");
        {
            exec(db_.get(), "SAVEPOINT pole_transaction");
            Savepoint inner(db_.get());
            exec(db_.get(), "INSERT INTO t(a) VALUES('inner')");
            inner.commit();
        }
        throw std::runtime_error("outer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(db_.query("SELECT count(*) FROM t"), "2");
    EXPECT_TRUE(sqlite3_get_autocommit(db_.get()));
}

class CopyTest : public SqlTest {
protected:
    sqlite3* openDestination() {
        sqlite3* destination = nullptr;
        EXPECT_EQ(sqlite3_open((dir_ / "copy.sqlite3").c_str(), &destination), SQLITE_OK);
        return destination;
    }
};

TEST_F(CopyTest, CopiesTheWholeDatabaseOverTheDestination) {
    db_.run(
        "CREATE TABLE big(v BLOB);WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
        "WHERE i<600) INSERT INTO big SELECT randomblob(2000) FROM n;PRAGMA user_version=9;");
    ConnectionGuard destination(openDestination());
    exec(destination.get(), "CREATE TABLE old(x)");
    copyDatabase(destination.get(), db_.get());
    RawConnection copy(dir_ / "copy.sqlite3");
    EXPECT_EQ(copy.query("PRAGMA user_version"), "9");
    EXPECT_EQ(copy.query("SELECT count(*),sum(length(v)) FROM big"), "600|1200000");
    EXPECT_EQ(copy.query("SELECT group_concat(name) FROM sqlite_master"), "t,big");
    EXPECT_EQ(copy.query("SELECT group_concat(a,'/') FROM t"), "x/");
}

TEST_F(CopyTest, GivesUpOnASourceThatStaysLocked) {
    RawConnection locker(dir_ / "t.sqlite3");
    locker.run("BEGIN EXCLUSIVE;INSERT INTO t(a) VALUES('pending')");
    ConnectionGuard destination(openDestination());
    exec(destination.get(), "CREATE TABLE kept(x)");
    exec(destination.get(), "INSERT INTO kept VALUES(1)");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT([&] { copyDatabaseWithin(destination.get(), db_.get(), std::chrono::milliseconds(200)); },
                test::ThrowsWithText("Database copy could not finish; existing records were retained."));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(queryTextRows(destination.get(), "SELECT count(*) FROM kept", {}, 1), std::vector<std::string>{"1"});
    locker.run("ROLLBACK");
}

}  // namespace
}  // namespace pole
