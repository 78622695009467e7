#include "DataFolderCheck.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigurationValidation.h"
#include "Configuration/DeviceSettings.h"
#include "Core/MediaFiles.h"
#include "Core/Text.h"
#include "Platform/AppFolders.h"
#include "Records/Backup.h"
#include "Records/Database.h"

#include "support/RawConnection.h"
#include "support/TempDir.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace pole::test {

namespace {

const std::string kGuid = R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

void checkRecords(const fs::path& data, const Reported& reported, std::vector<std::string>& problems) {
    const fs::path databaseFile = data / "inspections.sqlite3";
    if (!fs::exists(databaseFile)) {
        if (!reported.photos.empty()) problems.push_back("the database is gone");
        return;
    }
    try {
        Database opened(databaseFile, "Ann Lee", "Eastern Standard Time", false);
    } catch (const std::exception& error) {
        problems.push_back(std::string("the database does not open: ") + error.what());
        return;
    }
    const RawConnection connection(databaseFile);
    const std::string integrity = connection.query("PRAGMA integrity_check");
    if (integrity != "ok") problems.push_back("integrity check: " + integrity);
    struct Row {
        std::string photo;
        std::string photo2;
        std::string drawingPath;
        std::string drawing;
        bool hasDrawing = false;
    };
    std::map<std::string, Row> rows;
    for (const SqlRow& row :
         connection.rows("SELECT pole_number,lower(hex(image_1_data)),photo2,drawing_path,"
                         "drawing_data IS NOT NULL,drawing_data FROM inspections WHERE pole_number<>''")) {
        rows[row[0].value_or("")] = {row[1].value_or(""), row[2].value_or(""), row[3].value_or(""), row[5].value_or(""),
                                     row[4].value_or("0") == "1"};
    }
    for (const auto& [pole, bytes] : reported.photos) {
        const auto row = rows.find(pole);
        if (row == rows.end()) {
            problems.push_back("saved record " + pole + " is gone");
            continue;
        }
        if (row->second.photo != toLowerHex(bytes)) problems.push_back("the stored photograph of " + pole + " differs");
        const auto file = resolveMediaPath(data / "media", row->second.photo2);
        if (!file) {
            problems.push_back("the photograph file of " + pole + " is gone");
        } else if (readFile(*file) != bytes) {
            problems.push_back("the photograph file of " + pole + " differs");
        }
    }
    for (const std::string& pole : reported.drawings) {
        const auto row = rows.find(pole);
        if (row == rows.end() || row->second.drawingPath.empty())
            problems.push_back("the drawing of " + pole + " is gone");
    }
    // Whatever drawing a record names is whole: its file holds the bytes
    // the record keeps.
    for (const auto& [pole, row] : rows) {
        if (row.drawingPath.empty()) continue;
        const fs::path file = row.drawingPath;
        if (!fs::exists(file)) {
            problems.push_back("the drawing file of " + pole + " is gone");
        } else if (row.hasDrawing && readFile(file) != row.drawing) {
            problems.push_back("the drawing file of " + pole + " is not the drawing its record keeps");
        }
    }
}

void checkSettings(const fs::path& data, const Reported& reported, std::vector<std::string>& problems) {
    try {
        const std::string inspector = loadSettings(settingsPath(data / "settings.xml")).Inspector;
        if (inspector != reported.inspector && reported.inspectorsInFlight.count(inspector) == 0) {
            problems.push_back("settings.xml holds " + inspector + " instead of " + reported.inspector);
        }
    } catch (const std::exception& error) {
        problems.push_back(std::string("settings.xml: ") + error.what());
    }
}

void checkConfiguration(const fs::path& data, const Reported& reported, std::vector<std::string>& problems) {
    const fs::path configuration = data / "configuration";
    if (fs::exists(configuration / "active.txt")) {
        try {
            const fs::path active = activeConfigurationDirectory();
            validateConfigurationDirectory(active);
            if (active.filename() != reported.activeSet && !reported.commitInFlight) {
                problems.push_back("the active set is " + active.filename().string() + ", not " + reported.activeSet);
            }
        } catch (const std::exception& error) {
            problems.push_back(std::string("active configuration: ") + error.what());
        }
    } else if (!reported.activeSet.empty()) {
        problems.push_back("the active pointer is gone");
    }
    // The set to go back to is whole too.
    if (fs::exists(configuration / "previous.txt")) {
        const std::string previous = readFile(configuration / "previous.txt");
        try {
            if (previous.empty() || previous.find('/') != std::string::npos) throw std::runtime_error("no set name");
            validateConfigurationDirectory(configuration / previous);
        } catch (const std::exception& error) {
            problems.push_back("previous.txt names \"" + previous + "\": " + error.what());
        }
    }
}

void checkBackup(const fs::path& data, const Reported& reported, std::vector<std::string>& problems) {
    const fs::path backup = data / "backups" / "records.veskbackup";
    if (!fs::exists(backup)) {
        if (reported.backedUp) problems.push_back("the reported backup is gone");
        return;
    }
    try {
        const ConnectionGuard connection = openBackupFile(backup, true);
        validateBackup(connection.get());
    } catch (const std::exception& error) {
        problems.push_back(std::string("the backup at its name is not whole: ") + error.what());
        return;
    }
    const RawConnection connection(backup, RawConnection::Access::ReadOnly);
    std::set<std::string> poles;
    for (const std::string& pole : lines(connection.query("SELECT pole_number FROM inspections"))) poles.insert(pole);
    for (const std::string& pole : reported.inLastBackup) {
        if (poles.count(pole) == 0) problems.push_back("record " + pole + " is missing from the reported backup");
    }
}

}  // namespace

void Reported::apply(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    const std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    ++operations;
    if (word == "start") {
        --operations;
    } else if (word == "save") {
        photos[rest] = std::string("\xFF\xD8\xFFphoto") + rest;
    } else if (word == "drawing") {
        drawings.insert(rest);
    } else if (word == "settings-begin") {
        inspectorsInFlight.insert(rest);
    } else if (word == "settings") {
        inspector = rest;
        inspectorsInFlight.clear();
    } else if (word == "config-begin") {
        commitInFlight = true;
    } else if (word == "config") {
        activeSet = rest;
        commitInFlight = false;
    } else if (word == "backup" || word == "restore") {
        backedUp = true;
        inLastBackup.clear();
        for (const auto& [pole, bytes] : photos) inLastBackup.insert(pole);
    }
}

std::vector<std::string> dataFolderProblems(const fs::path& data, const Reported& reported) {
    std::vector<std::string> problems;
    checkRecords(data, reported, problems);
    checkSettings(data, reported, problems);
    checkConfiguration(data, reported, problems);
    checkBackup(data, reported, problems);
    return problems;
}

std::vector<std::string> temporaryFiles(const fs::path& data, std::vector<std::string>& problems) {
    static const std::regex kData(
        "inspections\\.sqlite3(-wal|-shm)?|settings\\.xml|sync\\.ini|media|media/P[0-9]+\\.jpg|"
        "media/[0-9]+|media/[0-9]+/drawing-[ab]\\.bmp|"
        "media/restored-" +
        kGuid +
        "(/(asset|diagram)-[0-9]+\\.bin)?|backups|backups/records\\.veskbackup|"
        "configuration|configuration/(active|previous)\\.txt|configuration/config-" +
        kGuid + "(/[A-Za-z-]+\\.(xml|ini|tsv|txt|png|jpg))?");
    static const std::regex kTemporary("inspections-" + kGuid +
                                       "\\.sqlite3(-journal|-wal|-shm)?|settings\\.xml\\.tmp|"
                                       "backups/records-" +
                                       kGuid + "\\.veskbackup(-journal|-wal|-shm)?|configuration/stage-" + kGuid +
                                       "(/.*)?|"
                                       "configuration/(active|previous)-" +
                                       kGuid + "\\.txt|configuration/config-" + kGuid +
                                       "/settings\\.xml\\.tmp|media/[0-9]+/drawing-[ab]-" + kGuid + "\\.bmp");
    std::vector<std::string> temporary;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string name = entry.path().lexically_relative(data).string();
        if (std::regex_match(name, kData)) continue;
        if (std::regex_match(name, kTemporary)) {
            temporary.push_back(name);
            continue;
        }
        problems.push_back("unexpected entry in the data folder: " + name);
    }
    return temporary;
}

std::vector<std::string> unnamedRestoreFolders(const fs::path& data) {
    static const std::regex kRestored("restored-" + kGuid);
    std::vector<std::string> paths;
    if (fs::exists(data / "inspections.sqlite3")) {
        const RawConnection connection(data / "inspections.sqlite3");
        for (const SqlRow& row : connection.rows("SELECT drawing_path,photo1,photo2,photo3 FROM inspections")) {
            for (const auto& value : row) {
                if (value) paths.push_back(*value);
            }
        }
    }
    std::vector<std::string> unnamed;
    if (!fs::is_directory(data / "media")) return unnamed;
    for (const auto& entry : fs::directory_iterator(data / "media")) {
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, kRestored)) continue;
        const std::string inside = "/media/" + name + "/";
        if (std::none_of(paths.begin(), paths.end(),
                         [&](const std::string& path) { return path.find(inside) != std::string::npos; })) {
            unnamed.push_back("media/" + name);
        }
    }
    return unnamed;
}

}  // namespace pole::test
