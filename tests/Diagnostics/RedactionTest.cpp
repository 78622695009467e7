#include "Diagnostics/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pole {
namespace {

struct RedactionCase {
    std::string input;
    std::string expected;
};

void PrintTo(const RedactionCase& c, std::ostream* os) {
    // A readable test name: letters and digits of the input, the rest as "_".
    for (const char ch : c.input) {
        const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (ch == '\n') {
            *os << "_LF_";
        } else if (ch == '\r') {
            *os << "_CR_";
        } else {
            *os << (plain ? ch : '_');
        }
    }
}

class Redaction : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(Redaction, ReplacesSecretValuesAndKeepsOneLine) {
    EXPECT_EQ(redactLogText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Redaction,
    ::testing::Values(
        RedactionCase{"plain text stays", "plain text stays"},
        RedactionCase{"apikey=abc123;next=1", "apikey=[redacted];next=1"},
        RedactionCase{"apikey=abc\nrest", "apikey=[redacted]\\nrest"},
        RedactionCase{"apikey=abc\rrest", "apikey=[redacted]\\rrest"},
        RedactionCase{"url \"apikey=abc\" done", "url \"apikey=[redacted]\" done"},
        RedactionCase{"x='password=hunter2' y", "x='password=[redacted]' y"},
        RedactionCase{"Password=Secret;", "Password=[redacted];"}, RedactionCase{"APIKEY=k", "APIKEY=[redacted]"},
        RedactionCase{"AUTHORIZATION: Bearer abc def", "AUTHORIZATION:[redacted]"},
        RedactionCase{"Authorization: Basic xyz;tail", "Authorization:[redacted];tail"},
        RedactionCase{"token=", "token=[redacted]"}, RedactionCase{"session token=", "session token=[redacted]"},
        RedactionCase{"password=;x", "password=[redacted];x"},
        RedactionCase{"token=a;token=b", "token=[redacted];token=[redacted]"},
        RedactionCase{"apikey=a;password=b;token=c;authorization:d",
                      "apikey=[redacted];password=[redacted];token=[redacted];authorization:[redacted]"},
        RedactionCase{"line one\nline two", "line one\\nline two"}, RedactionCase{"tab\there\x01\x1f", "tab here  "},
        RedactionCase{"del\x7f and \xc3\xa9", "del\x7f and \xc3\xa9"},
        RedactionCase{"passwd=keep apikey", "passwd=keep apikey"}));

TEST(Redaction, CutsLongEntriesBeforeEscaping) {
    const std::string exact(4096, 'a');
    EXPECT_EQ(redactLogText(exact), exact);

    std::string longer(4096, 'b');
    longer += "cdef";
    EXPECT_EQ(redactLogText(longer), std::string(4096, 'b') + " [truncated]");

    // The cut comes first, so a line break inside the kept part still doubles.
    std::string withBreak(4095, 'c');
    withBreak += "\nzzz";
    EXPECT_EQ(redactLogText(withBreak), std::string(4095, 'c') + "\\n [truncated]");

    // A secret that straddles the cut is redacted in what is kept.
    std::string secret(4090, 'd');
    secret += "token=abcdefgh";
    EXPECT_EQ(redactLogText(secret), std::string(4090, 'd') + "token=[redacted] [truncated]");
}

}  // namespace
}  // namespace pole
