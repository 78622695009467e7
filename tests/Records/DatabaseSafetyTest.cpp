#include "Records/DatabaseSafety.h"

#include "Records/Sql.h"

#include "SqliteTestSupport.h"
#include "support/Messages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace pole {
namespace {

constexpr const char* kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c WHERE x<0";

// The bound on work: a statement that would never end is stopped with the
// caller's sentence, other failures keep their own, and once the limit is
// gone the connection works as before.
TEST(WorkLimit, StopsEndlessWorkWithTheCallersSentence) {
    test::TempDir dir;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "x.sqlite3").c_str(), &raw), SQLITE_OK);
    const ConnectionGuard connection(raw);

    EXPECT_THAT([&] { withinWorkLimit(raw, 1'000'000, "Too much work.", [&] { exec(raw, kEndless); }); },
                test::ThrowsWithText("Too much work."));
    EXPECT_THAT([&] { withinWorkLimit(raw, 1'000'000, "Too much work.", [&] { exec(raw, "SELECT * FROM missing"); }); },
                test::ThrowsWithText("no such table: missing"));
    EXPECT_EQ(
        withinWorkLimit(raw, 1'000'000, "Too much work.", [&] { return queryTextRows(raw, "SELECT 40+2", {}, 1); }),
        std::vector<std::string>{"42"});
    // No limit remains: a long statement runs to its end.
    EXPECT_EQ(queryTextRows(raw,
                            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<3000000) "
                            "SELECT count(*) FROM c",
                            {}, 1),
              std::vector<std::string>{"3000000"});
}

}  // namespace
}  // namespace pole
