/*
 * Copies identification values between records, deletes a single record and clears everything.
 * Both kinds of deletion change the database first and work out the consequences afterwards: which
 * record to show next, or whether the media folder could be removed. The overloads taking a
 * Database wrap its clearAll() in a callback and pass it on, so the clearing logic exists once.
 */
#include "Inspection/RecordMaintenance.h"

#include "Core/FileWriter.h"
#include "Records/Database.h"

#include <array>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace pole {

namespace {

// The copy and the check for values about to be overwritten both walk this list, so a key added
// here is covered by both.
constexpr std::array<const char*, 6> kIdentificationKeys{"vintage", "preservative", "original",
                                                         "species", "class",        "height"};

}  // namespace

void copyIdentificationFields(Inspection& target, const Inspection& source) {
    target.poleNumber = source.poleNumber;
    target.header.location = source.header.location;
    for (const char* key : kIdentificationKeys) target.fields[key] = inspectionFieldValue(source, key);
}

bool hasIdentificationFields(const Inspection& record) {
    if (!record.poleNumber.empty() || !record.header.location.empty()) return true;
    for (const char* key : kIdentificationKeys) {
        if (!inspectionFieldValue(record, key).empty()) return true;
    }
    return false;
}

std::string deleteRecordName(const std::string& poleNumber, std::int64_t id) {
    return poleNumber.empty() ? "record #" + std::to_string(id) : poleNumber;
}

RecordDeletion deleteInspectionRecord(Database& database, std::int64_t id, const std::string& uuid,
                                      std::int64_t currentId, std::optional<std::int64_t> showAfter) {
    RecordDeletion result;
    result.deleted = database.deleteInspection(id, uuid);
    // Without a replacement the caller's current record stays valid: either nothing was deleted or
    // another row was.
    if (!result.deleted || id != currentId) return result;
    // Asked after the deletion, so the deleted record cannot be chosen as its own replacement.
    if (auto draft = database.latestDraft()) {
        result.replacement = std::move(*draft);
    } else if (showAfter) {
        result.replacement = database.loadInspection(*showAfter);
    } else {
        result.replacement = Inspection{};
    }
    return result;
}

std::string clearMediaDirectory(const std::function<void()>& deleteAllRecords, const fs::path& dataFolder) {
    const fs::path base = fs::weakly_canonical(dataFolder);
    const fs::path media = base / "media";
    const fs::path resolved = fs::weakly_canonical(media);
    // The base is already canonical, so "media" resolves to itself unless it is a link: with base
    // /d and a link to /x the result is /x, which is refused. A missing folder resolves to its own
    // path and passes.
    if (resolved != media || resolved.parent_path() != base) {
        throw std::runtime_error("Clear refused: media directory is redirected outside its managed location.");
    }

    // Runs before any file is touched: if it throws, the media folder is still complete.
    deleteAllRecords();

    std::error_code error;
    const fs::file_status status = fs::symlink_status(media, error);
    // A missing folder can set the error code too, but it counts as success and is handled by the
    // next check.
    if (error && status.type() != fs::file_type::not_found) return error.message();
    if (!fs::exists(status)) return "";
    std::error_code failure;
    // The callback answers like a system call, 0 or -1 with errno, while failure keeps the exact
    // code for the message.
    const int removed = currentFileWriter().remove(media, [&media, &failure]() -> int {
        fs::remove_all(media, failure);
        if (!failure) return 0;
        errno = failure.value();
        return -1;
    });
    if (removed == 0) return "";
    // The writer can report a failure that the callback did not record; then errno gives the
    // reason.
    if (!failure) failure = std::error_code(errno, std::generic_category());
    return fs::filesystem_error("cannot remove all", media, failure).what();
}

std::string clearMediaDirectory(Database& database, const fs::path& dataFolder) {
    return clearMediaDirectory([&database] { database.clearAll(); }, dataFolder);
}

ClearAllOutcome clearAllInspections(Database& database, const fs::path& dataFolder) {
    return clearAllInspections([&database] { database.clearAll(); }, dataFolder);
}

ClearAllOutcome clearAllInspections(const std::function<void()>& deleteAllRecords, const fs::path& dataFolder) {
    ClearAllOutcome outcome;
    std::string leftOver;
    try {
        leftOver = clearMediaDirectory(deleteAllRecords, dataFolder);
    } catch (const std::exception& failure) {
        // A refusal deletes nothing; a failed deletion is rolled back. Either
        // way the user must hear that nothing was cleared.
        outcome.status = std::string("Clear failed: ") + failure.what();
        outcome.reportTitle = "Clear failed";
        outcome.reportText = failure.what();
        return outcome;
    }
    // The records are gone from here on, so the outcome counts as cleared even when media files
    // remain.
    outcome.cleared = true;
    if (leftOver.empty()) {
        outcome.status = "All inspection records, drawings, and photographs cleared.";
    } else {
        outcome.status = "Inspection records cleared. Media cleanup incomplete; retry Clear. " + leftOver;
        outcome.reportTitle = "Media cleanup incomplete";
        outcome.reportText = leftOver;
    }
    return outcome;
}

}  // namespace pole
