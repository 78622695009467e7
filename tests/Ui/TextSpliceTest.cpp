/*
 * Checks the splice rule from a table: each row gives a text, a selection, an insertion or
 * backspace and a length limit, and expects the new text and caret. Selections are clamped to the
 * text, a backspace disregards the insertion, and the limit trims only what is inserted, never
 * text already there.
 */
#include "Ui/TextSplice.h"

#include <gtest/gtest.h>

namespace pole::ui {
namespace {

struct SpliceCase {
    const char* name;
    QString text;
    // start, length and caret count UTF-16 units: "a" and the face end at 3, not 2.
    int start;
    int length;
    QString insert;
    bool backspace;
    // The room is the limit less what remains without the selection: "abcd" with two selected
    // leaves 2 of 4, so X fits.
    int maxLength;
    QString expected;
    // Lies behind the insertion: start 2 plus one unit gives 3.
    int caret;
};

const QString kFace = QString::fromUtf16(u"\U0001F600");  // one character, two units

TEST(SpliceText, FollowsTheEditingRule) {
    const SpliceCase cases[] = {
        {"insert at the caret", "abc", 2, 0, "X", false, 0, "abXc", 3},
        {"replace a selection", "abcdef", 2, 2, "X", false, 0, "abXef", 3},
        {"backspace a selection", "abcdef", 2, 2, "", true, 0, "abef", 2},
        {"backspace one unit", "abc", 2, 0, "", true, 0, "ac", 1},
        {"backspace at the start", "abc", 0, 0, "", true, 0, "abc", 0},
        {"backspace ignores inserted text", "abc", 3, 0, "Z", true, 0, "ab", 2},
        {"backspace a surrogate pair", "a" + kFace, 3, 0, "", true, 0, "a", 1},
        {"backspace inside a pair takes one unit", "a" + kFace, 2, 0, "", true, 0, "a" + kFace.mid(1), 1},
        {"backspace at 1 takes one unit even if low surrogate", kFace.mid(1) + "b", 1, 0, "", true, 0, "b", 0},
        {"full box without selection", "abcd", 4, 0, "X", false, 4, "abcd", 4},
        {"full box with selection", "abcd", 1, 2, "X", false, 4, "aXd", 2},
        {"insertion cut to the room", "ab", 2, 0, "XYZ", false, 4, "abXY", 4},
        {"maximum length 0 is no limit", "abcd", 4, 0, "XYZ", false, 0, "abcdXYZ", 7},
        {"over-long text leaves no room", "abcdef", 6, 0, "X", false, 4, "abcdef", 6},
        {"selection beyond the end is clamped", "abc", 7, 5, "X", false, 0, "abcX", 4},
        {"negative selection counts as 0", "abc", -3, -1, "X", false, 0, "Xabc", 1},
        {"selection length clamped to the text", "abc", 1, 99, "X", false, 0, "aX", 2},
    };
    for (const SpliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SpliceResult result = spliceText(c.text, c.start, c.length, c.insert, c.backspace, c.maxLength);
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(result.caret, c.caret);
    }
}

}  // namespace
}  // namespace pole::ui
