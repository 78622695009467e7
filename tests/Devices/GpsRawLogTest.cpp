/*
 * Feeds chunks of text to appendRawLog and checks the state that the caller owns and hands back on
 * each call: the finished lines, oldest first, and the partial tail still waiting for its line
 * end.
 */
#include "Devices/GpsRawLog.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace pole {
namespace {

TEST(GpsRawLog, Lines) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::deque<std::string> lines;
        std::string partial;
    };
    // A CR alone ends a line, so in the first case "*00\r" completes "$GPGGA,1", and the LF after
    // it ends only an empty line, which is skipped.
    const Case cases[] = {
        {"a line enters at its line end", {"$GPGGA,1", "*00\r\n$GPR"}, {"$GPGGA,1*00"}, "$GPR"},
        {"empty lines are skipped", {"\r\n\n\rA\n\r\n"}, {"A"}, ""},
        {"non-ASCII at the start is marked", {"\xFF\xFE$GPTXT\r"}, {"[Non-ASCII input]$GPTXT"}, ""},
        {"non-ASCII later is left out", {"$GP\x01TXT\x80\r"}, {"$GPTXT"}, ""},
        {"a line of only non-ASCII", {"\xF0\x8C\n"}, {"[Non-ASCII input]"}, ""},
        {"long lines keep their first 1024 characters", {std::string(2000, 'x') + "\n"}, {std::string(1024, 'x')}, ""},
    };
    for (const Case& c : cases) {
        // Declared outside the chunk loop, since a line cut between chunks survives only in
        // partial.
        std::deque<std::string> lines;
        std::string partial;
        for (const std::string& chunk : c.chunks) appendRawLog(lines, partial, chunk);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(partial, c.partial) << c.what;
    }
}

TEST(GpsRawLog, KeepsTheNewest150Lines) {
    std::deque<std::string> lines;
    std::string partial;
    for (int i = 1; i <= 151; ++i) appendRawLog(lines, partial, "line " + std::to_string(i) + "\r\n");
    ASSERT_EQ(lines.size(), 150u);
    EXPECT_EQ(lines.front(), "line 2");
    EXPECT_EQ(lines.back(), "line 151");
}

}  // namespace
}  // namespace pole
