#include "Sync/SyncRun.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/SyncIni.h"
#include "Core/Hash.h"
#include "Records/Database.h"
#include "Sync/SyncSignIn.h"
#include "Sync/SyncTransport.h"

#include <stdexcept>
#include <string_view>

namespace pole::sync {

namespace {

constexpr std::string_view kConflictPrefix = "conflict:";

bool equalField(const SyncMessage& fields, const std::string& name, const std::string& expected) {
    const auto found = fields.find(name);
    return found != fields.end() && constantTimeEquals(found->second, expected);
}

}  // namespace

PreparedUpload verifyPrepareResponse(const SyncMessage& reply, const std::string& uploadDigest) {
    if (!constantTimeEquals(requireSyncField(reply, "digest"), uploadDigest)) {
        throw std::runtime_error("Uploaded backup hash does not match. Device records retained.");
    }
    PreparedUpload prepared;
    prepared.commitFields = {{"id", requireSyncField(reply, "id")}, {"digest", uploadDigest}};
    for (const auto& [name, value] : reply) {
        if (name.size() >= kConflictPrefix.size() &&
            std::string_view(name).substr(0, kConflictPrefix.size()) == kConflictPrefix) {
            prepared.conflicts[name.substr(kConflictPrefix.size())] = value;
        }
    }
    return prepared;
}

void setSyncDecision(SyncMessage& commitFields, const std::string& uid, bool replace) {
    commitFields["decision:" + uid] = replace ? "replace" : "skip";
}

bool isVerifiedReceipt(const SyncMessage& receipt, const std::string& preparedId, const std::string& uploadDigest) {
    const auto status = receipt.find("status");
    const auto id = receipt.find("id");
    return status != receipt.end() && status->second == "verified" && id != receipt.end() && id->second == preparedId &&
           equalField(receipt, "digest", uploadDigest);
}

SyncRun::SyncRun(Database& database, std::filesystem::path dataFolder, std::string inspector,
                 SyncCredentials credentials, std::function<void()> signOut)
    : database_(database),
      dataFolder_(std::move(dataFolder)),
      inspector_(std::move(inspector)),
      credentials_(std::move(credentials)),
      signOut_(std::move(signOut)) {}

void SyncRun::signIn() {
    settings_ = loadSyncSettings(resolveConfigurationFile(dataFolder_ / "sync.ini"));
    try {
        (void)authenticateInspector(settings_, credentials_.username, credentials_.pin);
    } catch (const HttpError& error) {
        if (error.status() == 401 && signOut_) signOut_();
        throw;
    }
}

void SyncRun::prepare() {
    prepared_ = PreparedUpload{};
    staged_ = prepareSyncBackup(database_, dataFolder_);
    const SyncMessage reply = syncRequest(settings_, "prepare", {{"inspector", inspector_}}, staged_.path);
    prepared_ = verifyPrepareResponse(reply, staged_.uploadDigest);
}

void SyncRun::decide(const std::string& uid, bool replace) { setSyncDecision(prepared_.commitFields, uid, replace); }

void SyncRun::cancel() { (void)syncRequest(settings_, "cancel", {{"id", prepared_.commitFields.at("id")}}, {}); }

SyncMessage SyncRun::receiptRequest() const {
    return syncRequest(settings_, "receipt",
                       {{"id", prepared_.commitFields.at("id")}, {"digest", staged_.uploadDigest}}, {});
}

void SyncRun::commit() {
    try {
        (void)syncRequest(settings_, "commit", prepared_.commitFields, {});
    } catch (const std::exception&) {
        // The commit may have reached the server with only its reply lost:
        // a verified receipt stands for it. Anything else keeps the commit's
        // own failure (a failing receipt request its own).
        const std::exception_ptr commitFailure = std::current_exception();
        if (requireSyncField(receiptRequest(), "status") != "verified") std::rethrow_exception(commitFailure);
    }
    if (!isVerifiedReceipt(receiptRequest(), prepared_.commitFields.at("id"), staged_.uploadDigest)) {
        throw std::runtime_error("Server receipt could not be verified. Device records retained.");
    }
    database_.clearSynced(staged_.databaseDigest);
}

SyncOutcome SyncRun::run(const std::function<ConflictChoice(const std::string&, const std::string&)>& ask) {
    signIn();
    prepare();
    for (const auto& [uid, poleNumber] : conflicts()) {
        const ConflictChoice choice = ask(uid, poleNumber);
        if (choice == ConflictChoice::Cancel) {
            cancel();
            return SyncOutcome::Cancelled;
        }
        decide(uid, choice == ConflictChoice::Replace);
    }
    commit();
    return SyncOutcome::Completed;
}

}  // namespace pole::sync
