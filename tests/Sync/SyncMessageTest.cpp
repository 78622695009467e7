#include "Sync/SyncMessage.h"

#include "support/Messages.h"

#include <gtest/gtest.h>

#include <string>

namespace pole::sync {
namespace {

using test::messageOf;

const std::string kHeader = "VESK-SYNC-1\n";

TEST(SyncMessage, WritesSortedLowerCaseLinesAndReadsEveryFormOfThem) {
    const SyncMessage fields{{"status", "verified"}, {"id", "42"}};
    const std::string text = kHeader + "6964=3432\n737461747573=7665726966696564\n";
    EXPECT_EQ(formatSyncMessage(fields), text);

    const std::string forms[] = {
        text,
        kHeader + "6964=3432\n737461747573=7665726966696564",    // no final line feed
        kHeader + "737461747573=7665726966696564\n6964=3432\n",  // lines in another order
    };
    for (const std::string& form : forms) EXPECT_EQ(decodeSyncMessage(form), fields) << form;

    // Digits of either case; the writer uses lower case only.
    const SyncMessage upper{{"J", "\xab"}};
    EXPECT_EQ(decodeSyncMessage(kHeader + "4A=AB\n"), upper);
    EXPECT_EQ(formatSyncMessage(upper), kHeader + "4a=ab\n");
}

TEST(SyncMessage, OrdersNamesAsUnsignedBytesAndCarriesAnyBytes) {
    const SyncMessage fields{{"b", "1"}, {"a", "2"}, {"ab", "3"}, {"\xff", "4"}, {"", ""}};
    EXPECT_EQ(formatSyncMessage(fields), kHeader + "=\n61=32\n6162=33\n62=31\nff=34\n");

    const SyncMessage awkward{{"line\nbreak", "a=b\r\n"}, {std::string("nul\0", 4), "\xff\x00\x80"}};
    EXPECT_EQ(decodeSyncMessage(formatSyncMessage(awkward)), awkward);
    EXPECT_EQ(formatSyncMessage({}), kHeader);
    EXPECT_TRUE(decodeSyncMessage(kHeader).empty());
}

TEST(SyncMessage, EmptyNamesAndValuesAreFields) {
    EXPECT_EQ(decodeSyncMessage(kHeader + "=\n"), (SyncMessage{{"", ""}}));
    EXPECT_EQ(decodeSyncMessage(kHeader + "6964=\n"), (SyncMessage{{"id", ""}}));
}

TEST(SyncMessage, RefusesEveryMalformedText) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Invalid sync response."},
        {"VESK-SYNC-1", "Invalid sync response."},
        {"VESK-SYNC-1\r\n6964=3432\n", "Invalid sync response."},
        {"VESK-SYNC-2\n", "Invalid sync response."},
        {kHeader + "\n", "Malformed sync message."},
        {kHeader + "6964=3432\n\n", "Malformed sync message."},
        {kHeader + "6964=3432\n\n737461747573=76\n", "Malformed sync message."},
        {kHeader + "6964\n", "Malformed sync message."},
        {kHeader + "6964=343\n", "Invalid hex data."},
        {kHeader + "696=3432\n", "Invalid hex data."},
        {kHeader + "6964=3432\r\n", "Invalid hex data."},
        {kHeader + "6964=34g2\n", "Invalid hex data."},
        {kHeader + "6964=34=32\n", "Invalid hex data."},
        {kHeader + "6964=3432\n6964=3433\n", "Duplicate sync field."},
        {kHeader + "4a=30\n4A=31\n", "Duplicate sync field."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(messageOf([&] { (void)decodeSyncMessage(c.text); }), c.message) << c.text;
    }
}

TEST(SyncMessage, ReadsUpToEightMebibytesWhateverTheRestHolds) {
    // One field "p" whose value fills the text to the size.
    const auto ofSize = [](std::size_t size) {
        const std::string prefix = kHeader + "70=";
        return prefix + std::string(size - prefix.size() - 1, '0') + "\n";
    };
    const std::string largest = ofSize(kSyncMessageLimit);
    ASSERT_EQ(largest.size(), kSyncMessageLimit);
    EXPECT_EQ(decodeSyncMessage(largest).at("p").size(), (kSyncMessageLimit - 16) / 2);
    EXPECT_EQ(messageOf([&] { (void)decodeSyncMessage(largest + "\n"); }), "Invalid sync response.");
    EXPECT_EQ(messageOf([&] { (void)decodeSyncMessage(largest + "0"); }), "Invalid sync response.");
}

TEST(SyncMessage, RequireSyncFieldNamesTheMissingField) {
    const SyncMessage fields{{"id", "7"}};
    EXPECT_EQ(requireSyncField(fields, "id"), "7");
    EXPECT_EQ(messageOf([&] { (void)requireSyncField(fields, "digest"); }), "Missing sync field: digest");
}

}  // namespace
}  // namespace pole::sync
