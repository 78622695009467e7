// A process that keeps saving until it is killed: records (each with a stored
// photograph and a photograph file in the media folder), settings, backups,
// restores and configuration commits, in an order drawn from the seed. It
// starts as the program does, claiming the data folder (which removes what
// interrupted work left), and reports "start". After each operation it writes
// one line to stdout, unbuffered, so that a line the test has read names an
// operation that had returned:
//   save <pole number> <media path>      settings-begin <inspector>
//   settings <inspector>                 backup
//   restore                              config-begin
//   config <active set>
// A restore first makes the backup it restores, so every saved record is in it.
//
//   records_crash_harness DATA ASSETS CONFIG_SET FIRST_NUMBER SEED
#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigurationSet.h"
#include "Configuration/DeviceSettings.h"
#include "Core/Files.h"
#include "Core/ImageData.h"
#include "Core/ImageFileWriter.h"
#include "Platform/AppFolders.h"
#include "Records/DataFolderStart.h"
#include "Records/Database.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace pole;

namespace {

void report(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
}

FileMap readSet(const fs::path& folder) {
    FileMap files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readFileBounded(entry.path());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DATA ASSETS CONFIG_SET FIRST_NUMBER SEED\n", argv[0]);
        return 2;
    }
    try {
        const fs::path data = argv[1];
        const fs::path assets = argv[2];
        const FileMap configuration = readSet(argv[3]);
        long number = std::stol(argv[4]);
        std::mt19937 random(static_cast<unsigned>(std::stoul(argv[5])));

        prepareDataFolders(assets, data);
        claimDataFolder(data);
        report("start");
        const ConfigurationPaths paths{assets, data, data / "settings.xml"};
        const fs::path media = data / "media";
        const fs::path backupFile = data / "backups" / "records.veskbackup";
        fs::create_directories(media);
        fs::create_directories(backupFile.parent_path());
        Database database(data / "inspections.sqlite3", "Ann Lee", "Eastern Standard Time", false);

        for (int round = 0; round < 100000; ++round) {
            const unsigned op = random() % 8;
            if (op < 4) {
                const std::string pole = "P" + std::to_string(number++);
                const std::vector<std::uint8_t> bytes{0xFF, 0xD8, 0xFF, 'p', 'h', 'o', 't', 'o'};
                std::vector<std::uint8_t> file = bytes;
                file.insert(file.end(), pole.begin(), pole.end());
                const fs::path photo = media / (pole + ".jpg");
                writeImageFile(photo, file);
                Inspection record = database.createInspection(std::nullopt);
                record.poleNumber = pole;
                record.fields["photo2"] = photo.string();
                database.savePole(record);
                database.setPhoto(record, 1, ImageData{"image/jpeg", file});
                report("save " + pole + " " + photo.string());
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
                database.restore(backupFile, data);
                report("restore");
            } else {
                report("config-begin");
                commitConfigurationSet(paths, configuration, false);
                report("config " + activeConfigurationDirectory().filename().string());
            }
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "harness failed: %s\n", error.what());
        return 1;
    }
}
