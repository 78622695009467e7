// FIFOs planted in the data folder or the configuration folder, or chosen in
// a picker: every reader refuses them at once with its sentence; none waits
// for a writer that never comes (which kept the program from starting).
#include "Configuration/ActiveConfiguration.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/SyncIni.h"
#include "Platform/AppFolders.h"

#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace pole;
namespace fs = std::filesystem;

namespace {

TEST(ConfigurationReaders, AFifoIsRefusedWithoutWaiting) {
    test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data / "configuration");
    prepareDataFolders({}, data);
    const struct {
        const char* name;  // the FIFO, inside the data folder
        std::function<void()> read;
        std::string message;
    } cases[] = {
        {"settings.xml", [&] { loadSettings(data / "settings.xml"); },
         "Cannot read settings.xml. Check its XML syntax and file permissions."},
        // No settings.xml: the defaults are written through settings.xml.tmp.
        {"other/settings.xml.tmp", [&] { loadSettings(data / "other" / "settings.xml"); },
         "Cannot write settings.xml."},
        {"configuration/active.txt", [] { activeConfigurationDirectory(); }, "Invalid active configuration pointer."},
        {"sync.ini", [&] { readSyncIniFile(data / "sync.ini"); },
         "Sync is not configured. Install the server-generated sync.ini on this device."},
        {"Downloads/VESK.cfg", [&] { copyConfigurationArchive(data / "Downloads" / "VESK.cfg", data); },
         "filesystem error: copy_file: Invalid argument [" + (data / "Downloads" / "VESK.cfg").string() + "] ["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path fifo = data / c.name;
        test::makeFifo(fifo);
        test::Watchdog watchdog(test::feedFifos({fifo}));
        const std::string message = test::messageOf(c.read);
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
        fs::remove(fifo);
    }
    prepareDataFolders({}, {});
}

}  // namespace
