#pragma once

#include "Core/Inspection.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pole {

class Database;

// Copy previous: the pole number, the header's location and the fields
// "vintage", "preservative", "original", "species", "class" and "height" of
// the source, in the target. A field the source lacks becomes "" in the target;
// nothing else of the target changes.
void copyIdentificationFields(Inspection& target, const Inspection& source);

// True when any of the values copy previous would overwrite is not empty; the
// user is asked before they are replaced.
bool hasIdentificationFields(const Inspection& record);

// The name of a record in the delete question: its pole number, or
// "record #" and its id when it has none.
std::string deleteRecordName(const std::string& poleNumber, std::int64_t id);

// Deleting one record of the home screen's list.
struct RecordDeletion {
    bool deleted = false;  // false: no row has that id with that uuid any more
    // Set when the deleted record was the current one: the record that takes
    // its place (the newest Draft, else the record the list shows next, else a
    // fresh unsaved record).
    std::optional<Inspection> replacement;
};

// Deletes the row whose id and uuid both match. Database failures propagate.
RecordDeletion deleteInspectionRecord(Database& database, std::int64_t id, const std::string& uuid,
                                      std::int64_t currentId, std::optional<std::int64_t> showAfter);

// Deletes every record and removes the data folder's "media" folder. Refuses
// with "Clear refused: media directory is redirected outside its managed
// location." before anything is deleted when "media" is a link or leads
// anywhere but directly inside the data folder. A failure to delete the
// records propagates. Returns "" when the media folder is gone (or never was),
// else the reason it could not be removed.
std::string clearMediaDirectory(Database& database, const std::filesystem::path& dataFolder);
// The same with the records deleted by deleteAllRecords.
std::string clearMediaDirectory(const std::function<void()>& deleteAllRecords, const std::filesystem::path& dataFolder);

// What clearing all records leaves for the screen.
struct ClearAllOutcome {
    bool cleared = false;     // the records are gone: a fresh record becomes current
    std::string status;       // the status line
    std::string reportTitle;  // a message to show as well ("" for none)
    std::string reportText;
};

// Runs clearMediaDirectory and words its result. A refusal or failure gives
// "Clear failed: " and its reason, reported under "Clear failed"; a media
// folder left behind gives "Inspection records cleared. Media cleanup
// incomplete; retry Clear. " and its reason, reported under "Media cleanup
// incomplete".
ClearAllOutcome clearAllInspections(Database& database, const std::filesystem::path& dataFolder);
ClearAllOutcome clearAllInspections(const std::function<void()>& deleteAllRecords,
                                    const std::filesystem::path& dataFolder);

}  // namespace pole
