// A records database file of any schema, as a data folder may hold it: the
// opening refuses it or migrates it to version 17, and then the records read
// as the start-up and the home screen read them. Refusals are exceptions with a
// sentence (std::runtime_error, or std::invalid_argument from an invoice design
// the migration cannot read); a file refused as newer or as holding foreign
// schema objects is left byte for byte as it was.
#include "FuzzSupport.h"
#include "Records/Database.h"
#include "Timesheets/TimesheetStore.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    // Runs stay independent: no journal or log of an earlier input stands beside this one.
    for (const char* sidecar : {"inspections.sqlite3-journal", "inspections.sqlite3-wal", "inspections.sqlite3-shm"}) {
        fuzz::scratchPath(sidecar);
    }
    const auto path = fuzz::writeInput(data, size, "inspections.sqlite3");
    try {
        Database database(path, "Dana Reyes", "Eastern Standard Time", false);
        database.integrityCheck();
        const std::optional<Inspection> first = database.startupRecord();
        const RecordPlace place = database.recordPlace(first ? first->id : 0);
        FUZZ_CHECK(!first || place.record.has_value());
        for (const Inspection& record : database.searchInspections("")) {
            const Inspection loaded = database.loadInspection(record.id);
            FUZZ_CHECK(loaded.id == record.id && loaded.uuid == record.uuid);
        }
        for (const char* category : {"species", "preservative", "class", "height", "construction"}) {
            database.codes(category);
        }
        TimesheetStore(database).employees();
    } catch (const std::exception& e) {
        FUZZ_CHECK(*e.what() != '\0');
        const std::string message = e.what();
        if (message == "Database is newer than this application; upgrade Quorvane." ||
            message.rfind("The database holds triggers, views or virtual tables", 0) == 0) {
            FUZZ_CHECK(contents(path) == fuzz::inputText(data, size));
        }
    }
    return 0;
}
