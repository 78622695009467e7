#pragma once

#include "Core/Inspection.h"
#include "Core/ReferenceQueries.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace pole {

// The open records database at schema version 17. Opening a file of an
// earlier version migrates it inside one savepoint, so it is either fully
// migrated or left as it was. The connection is serialized, in write-ahead-log
// mode with synchronous FULL, foreign keys on and a 5000 ms busy timeout.
class Database : public ICadastralProvider, public IStandardsProvider {
public:
    // Opens or creates the file (and its missing folders, private to the user)
    // and brings it to version 17. An empty time zone takes defaultTimeZone.
    // With takeSnapshots set, a full copy of the unmigrated file is kept beside
    // it before the version-10 cleanup (when it holds records) and before the
    // version-13 invoice consolidation.
    Database(const std::filesystem::path& path, std::string inspector, std::string timeZone,
             bool takeSnapshots);
    ~Database() override;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&&) = delete;
    Database& operator=(Database&&) = delete;

    // The first row of "PRAGMA integrity_check": "ok" for a sound file.
    std::string integrityCheck() const;
    // The file of the "main" database as SQLite reports it.
    std::filesystem::path path() const;

    // Reference queries. The reference data queries arrive with the reference
    // data import; until then no verified geometry or dimension is known, so
    // these report the "unavailable" answers.
    std::vector<CadastralFeature> cadastralFeatures() const override;
    ReferenceCheck groundlineDimensionCheck(const Inspection& record) const override;

    // Weather text for new records; installed by the weather service.
    std::function<std::string(const Header&)> weatherText;
    // Whether a GPS fix may be stored.
    bool gpsEnabled = true;

private:
    sqlite3* connection_ = nullptr;
    std::string inspector_;  // inspector of new records
    std::string timeZone_;   // Windows zone id in which new records are dated
};

}  // namespace pole
