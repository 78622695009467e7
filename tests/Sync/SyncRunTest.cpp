#include "Sync/SyncRun.h"

#include "Core/Hash.h"
#include "Core/Text.h"
#include "Sync/SyncTransport.h"

#include "SyncFixture.h"
#include "support/Messages.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace pole::sync {
namespace {

using test::messageOf;
using Ops = std::vector<std::string>;
using Asked = std::vector<std::pair<std::string, std::string>>;

class SyncRunTest : public test::SyncFixture {
protected:
    SyncRun makeRun() {
        return SyncRun(database(), data.path(), "Dana Reyes", SyncCredentials{"DANA", "4321"}, [this] { ++signOuts; });
    }

    // Runs once, answering the conflicts in turn; records what was asked.
    SyncOutcome runAnswering(SyncRun& run, std::vector<ConflictChoice> answers) {
        return run.run([&](const std::string& uid, const std::string& pole) {
            asked.emplace_back(uid, pole);
            EXPECT_LT(asked.size(), answers.size() + 1) << "asked more than expected";
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : ConflictChoice::Cancel;
        });
    }

    std::size_t records() { return database().searchInspections("").size(); }

    // The fields of the last request of the operation.
    SyncMessage lastFields(const std::string& op) const {
        SyncMessage fields;
        for (const auto& request : server.requests()) {
            if (request.op == op && request.fields) fields = *request.fields;
        }
        return fields;
    }

    // The one backup the upload left in "sync-backup", which the server received.
    void expectBackupKept(const SyncRun& run) const {
        ASSERT_TRUE(fs::is_regular_file(run.backup().path));
        EXPECT_EQ(run.backup().path.parent_path().filename(), "sync-backup");
        EXPECT_EQ(sha256Hex(test::readFile(run.backup().path)), run.backup().uploadDigest);
        bool received = false;
        for (const auto& request : server.requests()) {
            if (request.op == "prepare") received = request.bodySha256 == run.backup().uploadDigest;
        }
        EXPECT_TRUE(received);
    }

    int signOuts = 0;
    Asked asked;
};

TEST_F(SyncRunTest, WithoutConflictsUploadsCommitsVerifiesAndClears) {
    SyncRun run = makeRun();
    ASSERT_EQ(records(), 3u);
    EXPECT_EQ(runAnswering(run, {}), SyncOutcome::Completed);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "commit", "receipt"}));
    EXPECT_EQ(lastFields("commit"), (SyncMessage{{"id", "upload-1"}, {"digest", run.backup().uploadDigest}}));
    EXPECT_EQ(records(), 0u);
    expectBackupKept(run);

    const auto requests = server.requests();
    EXPECT_EQ(requests[1].headers.at("x-vesk-inspector"), toLowerHex("Dana Reyes"));
    for (std::size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].headers.count("x-vesk-session"), 1u);
    EXPECT_EQ(signOuts, 0);
}

TEST_F(SyncRunTest, AnEmptyInspectorStillSendsTheInspectorHeader) {
    // The settings accept an empty inspector; the server requires the header.
    SyncRun run(database(), data.path(), "", SyncCredentials{"DANA", "4321"}, [this] { ++signOuts; });
    EXPECT_EQ(runAnswering(run, {}), SyncOutcome::Completed);
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "commit", "receipt"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests[1].headers.count("x-vesk-inspector"), 1u);
    EXPECT_EQ(requests[1].headers.at("x-vesk-inspector"), "");
    EXPECT_EQ(records(), 0u);
}

TEST_F(SyncRunTest, AsksAboutEachConflictInUidOrderAndCommitsTheAnswers) {
    setReplies("{}", R"({"b": "P-2", "a": "P-1"})");
    SyncRun run = makeRun();
    EXPECT_EQ(runAnswering(run, {ConflictChoice::Replace, ConflictChoice::Skip}), SyncOutcome::Completed);
    EXPECT_EQ(asked, (Asked{{"a", "P-1"}, {"b", "P-2"}}));
    EXPECT_EQ(lastFields("commit"), (SyncMessage{{"id", "upload-1"},
                                                 {"digest", run.backup().uploadDigest},
                                                 {"decision:a", "replace"},
                                                 {"decision:b", "skip"}}));
    EXPECT_EQ(records(), 0u);
}

TEST_F(SyncRunTest, CancelOnTheSecondConflictAbandonsTheUploadAndClearsNothing) {
    setReplies("{}", R"({"a": "P-1", "b": "P-2", "c": "P-3"})");
    SyncRun run = makeRun();
    EXPECT_EQ(runAnswering(run, {ConflictChoice::Replace, ConflictChoice::Cancel}), SyncOutcome::Cancelled);
    EXPECT_EQ(asked, (Asked{{"a", "P-1"}, {"b", "P-2"}}));
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "cancel"}));
    EXPECT_EQ(lastFields("cancel"), (SyncMessage{{"id", "upload-1"}}));
    EXPECT_EQ(records(), 3u);
    expectBackupKept(run);
}

TEST_F(SyncRunTest, ACommitWhoseReplyIsLostCompletesOnAVerifiedReceipt) {
    setReplies(R"({"commit": [{"drop": true, "apply": true}]})");
    SyncRun run = makeRun();
    EXPECT_EQ(runAnswering(run, {}), SyncOutcome::Completed);
    EXPECT_EQ(operations(), (Ops{"authenticate", "prepare", "commit", "receipt", "receipt"}));
    EXPECT_EQ(records(), 0u);
    expectBackupKept(run);
}

TEST_F(SyncRunTest, OnlyAReceiptForExactlyThisUploadClearsTheDevice) {
    // Run k meets the k-th receipt; the last one is the server's own.
    setReplies(R"({"receipt": [{"mutate": {"id": "upload-9"}}, {"flip": ["digest"]},
                               {"mutate": {"status": "pending"}}, {"fields": {}}]})");
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        SyncRun run = makeRun();
        EXPECT_EQ(messageOf([&] { (void)runAnswering(run, {}); }),
                  "Server receipt could not be verified. Device records retained.");
        EXPECT_EQ(records(), 3u);
        expectBackupKept(run);
    }
    SyncRun run = makeRun();
    EXPECT_EQ(runAnswering(run, {}), SyncOutcome::Completed);
    EXPECT_EQ(records(), 0u);
}

// A run that fails: its message, whether it signs out and how far it went.
struct FailedRun {
    const char* name;
    const char* replies;
    const char* message;
    bool signsOut;
    Ops operations;
};

void PrintTo(const FailedRun& run, std::ostream* out) { *out << run.name; }

class SyncRunFailureTest : public SyncRunTest, public ::testing::WithParamInterface<FailedRun> {};

TEST_P(SyncRunFailureTest, KeepsEveryRecordAndTheBackup) {
    const FailedRun& c = GetParam();
    setReplies(c.replies);
    SyncRun run = makeRun();
    EXPECT_EQ(messageOf([&] { (void)runAnswering(run, {}); }), c.message);
    EXPECT_EQ(signOuts, c.signsOut ? 1 : 0);
    EXPECT_EQ(operations(), c.operations);
    EXPECT_EQ(records(), 3u);
    if (std::find(c.operations.begin(), c.operations.end(), "prepare") != c.operations.end()) expectBackupKept(run);
}

const std::string kNotSync401 = "Server did not return a VESK sync response (HTTP 401). Verify the IIS deployment.";
const std::string kNotSync200 = "Server did not return a VESK sync response (HTTP 200). Verify the IIS deployment.";

INSTANTIATE_TEST_SUITE_P(
    Refusals, SyncRunFailureTest,
    ::testing::Values(FailedRun{"SignInRefused",
                                R"({"authenticate": [{"status": 401, "fields": {"error": "PIN no longer valid."}}]})",
                                "PIN no longer valid.",
                                true,
                                {"authenticate"}},
                      FailedRun{"SignInRefusedByAPage",
                                R"({"authenticate": [{"status": 401, "raw": "Unauthorized"}]})",
                                kNotSync401.c_str(),
                                false,
                                {"authenticate"}},
                      FailedRun{"PrepareRefused",
                                R"({"prepare": [{"status": 401, "fields": {"error": "Session expired."}}]})",
                                "Session expired.",
                                false,
                                {"authenticate", "prepare"}},
                      FailedRun{"PrepareAnsweredByAPage",
                                R"({"prepare": [{"status": 200, "raw": "<html>Welcome</html>"}]})",
                                kNotSync200.c_str(),
                                false,
                                {"authenticate", "prepare"}},
                      FailedRun{"PreparedDigestDiffers",
                                R"({"prepare": [{"flip": ["digest"]}]})",
                                "Uploaded backup hash does not match. Device records retained.",
                                false,
                                {"authenticate", "prepare"}},
                      FailedRun{"CommitRefused",
                                R"({"commit": [{"status": 401, "fields": {"error": "Session expired."}}]})",
                                "Session expired.",
                                false,
                                {"authenticate", "prepare", "commit", "receipt"}},
                      FailedRun{"CommitLostAndNotMade",
                                R"({"commit": [{"drop": true}]})",
                                "Sync HTTPS response failed: 52 (the server closed the connection)",
                                false,
                                {"authenticate", "prepare", "commit", "receipt"}},
                      FailedRun{"CommitAndReceiptFail",
                                R"({"commit": [{"status": 503, "fields": {"error": "Server busy."}}],
                      "receipt": [{"status": 500, "fields": {"error": "Receipts unavailable."}}]})",
                                "Receipts unavailable.",
                                false,
                                {"authenticate", "prepare", "commit", "receipt"}}),
    [](const ::testing::TestParamInfo<FailedRun>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pole::sync
