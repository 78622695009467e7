#include "Workload.h"

#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigurationSet.h"
#include "Configuration/DeviceSettings.h"
#include "Core/Files.h"
#include "Core/ImageData.h"
#include "Core/ImageFileWriter.h"
#include "Documentation/DrawingSave.h"
#include "Records/Database.h"

#include <optional>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::test {

namespace {

FileMap readSet(const fs::path& folder) {
    FileMap files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readFileBounded(entry.path());
    }
    return files;
}

}  // namespace

void runWorkload(const WorkFolders& folders, long firstNumber, unsigned seed, int operations,
                 const std::function<void(const std::string&)>& report) {
    const FileMap configuration = readSet(folders.configurationSet);
    long number = firstNumber;
    std::mt19937 random(seed);
    const ConfigurationPaths paths{folders.assets, folders.data, folders.data / "settings.xml"};
    const fs::path media = folders.data / "media";
    const fs::path backupFile = folders.data / "backups" / "records.veskbackup";
    Database database(folders.data / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);

    for (int round = 0; round < operations; ++round) {
        const unsigned op = random() % 10;
        if (op < 4) {
            const std::string pole = "P" + std::to_string(number++);
            std::vector<std::uint8_t> bytes{0xFF, 0xD8, 0xFF, 'p', 'h', 'o', 't', 'o'};
            bytes.insert(bytes.end(), pole.begin(), pole.end());
            // The photograph comes from elsewhere: the file and its name are
            // made durable here, before the record names it.
            const fs::path photo = media / (pole + ".jpg");
            writeImageFile(photo, bytes);
            flushFolder(media);
            Inspection record = database.createInspection(std::nullopt);
            record.poleNumber = pole;
            record.fields["photo2"] = photo.string();
            database.savePole(record);
            database.setPhoto(record, 1, ImageData{"image/jpeg", bytes});
            report("save " + pole);
        } else if (op == 4) {
            const fs::path file = settingsPath(paths.settingsFile);
            DeviceSettings settings = loadSettings(file);
            settings.Inspector = "Inspector " + std::to_string(number++);
            report("settings-begin " + settings.Inspector);
            saveSettings(settings, file);
            report("settings " + settings.Inspector);
        } else if (op == 5) {
            database.backup(backupFile, 17);
            report("backup");
        } else if (op == 6) {
            database.backup(backupFile, 17);
            database.restore(backupFile, folders.data);
            report("restore");
        } else if (op == 7) {
            report("config-begin");
            commitConfigurationSet(paths, configuration, false);
            report("config " + activeConfigurationDirectory().filename().string());
        } else {
            // The newest record that was saved (one whose save was cut short has no pole number).
            std::optional<Inspection> newest;
            for (const Inspection& candidate : database.searchInspections("")) {
                if (!candidate.poleNumber.empty()) {
                    newest = candidate;
                    break;
                }
            }
            if (!newest) continue;
            Inspection record = *newest;
            const float at = static_cast<float>(100 + random() % 800);
            const DrawingSaveOutcome outcome =
                saveDrawingFiles(record, database, {{{{at, at}, {at + 40, at + 10}}, 20.0f}}, {});
            if (!outcome.saved) throw std::runtime_error(outcome.status);
            report("drawing " + record.poleNumber);
        }
    }
}

}  // namespace pole::test
