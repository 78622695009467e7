#pragma once

#include "Configuration/SyncSettings.h"
#include "Sync/SyncBackup.h"
#include "Sync/SyncCredentials.h"
#include "Sync/SyncMessage.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace pole {
class Database;
}

namespace pole::sync {

// Records the server holds already: uid to pole number, in uid order.
using SyncConflicts = std::map<std::string, std::string>;

struct PreparedUpload {
    SyncMessage commitFields;  // "id" and "digest", then one decision per conflict
    SyncConflicts conflicts;
};

// Checks a prepare reply against the upload: its "digest" must be the upload
// digest ("Uploaded backup hash does not match. Device records retained.")
// and it must name the upload's "id". Every field "conflict:" + uid is a
// conflict; other fields are ignored.
PreparedUpload verifyPrepareResponse(const SyncMessage& reply, const std::string& uploadDigest);

// Sets "decision:" + uid to "replace" or "skip".
void setSyncDecision(SyncMessage& commitFields, const std::string& uid, bool replace);

// True only for a receipt of status "verified" for this very upload: the
// prepared id and the upload digest. A missing field makes it false.
bool isVerifiedReceipt(const SyncMessage& receipt, const std::string& preparedId, const std::string& uploadDigest);

enum class ConflictChoice { Replace, Skip, Cancel };
enum class SyncOutcome { Completed, Cancelled };

// One upload of every record to the VESK Server. The steps block and are
// meant for a worker thread, one at a time; between them the caller asks
// the user about each conflict. Nothing on the device is cleared before the
// server's receipt for exactly the uploaded file has been verified, and the
// upload's backup stays in "sync-backup" whatever happens after it was made.
class SyncRun {
public:
    SyncRun(Database& database, std::filesystem::path dataFolder, std::string inspector, SyncCredentials credentials,
            std::function<void()> signOut);

    // Reads the sync.ini in effect and signs in with the stored credentials.
    // A refusal with status 401 calls the sign-out before it is rethrown:
    // the stored sign-in is no longer accepted.
    void signIn();
    // Makes the backup and uploads it; afterwards conflicts() lists what the
    // server holds already.
    void prepare();
    const SyncConflicts& conflicts() const { return prepared_.conflicts; }
    void decide(const std::string& uid, bool replace);
    // Abandons the upload on the server.
    void cancel();
    // Commits with the decisions, verifies the receipt (also when the
    // commit's own reply was lost) and only then clears the records that
    // were uploaded. Throws "Server receipt could not be verified. Device
    // records retained." for any other receipt.
    void commit();
    const StagedSyncBackup& backup() const { return staged_; }

    // The whole run: sign-in, prepare, one question per conflict in uid
    // order (Cancel abandons the upload and asks nothing more), commit.
    SyncOutcome run(const std::function<ConflictChoice(const std::string& uid, const std::string& poleNumber)>& ask);

private:
    SyncMessage receiptRequest() const;

    Database& database_;
    std::filesystem::path dataFolder_;
    std::string inspector_;
    SyncCredentials credentials_;
    std::function<void()> signOut_;
    SyncSettings settings_;
    StagedSyncBackup staged_;
    PreparedUpload prepared_;
};

}  // namespace pole::sync
