// settings.xml: whatever the file holds, loadSettings returns settings or
// throws std::runtime_error with a sentence; settings it returns and that
// saveSettings accepts read back unchanged.
#include "Configuration/DeviceSettings.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "settings.xml");
    DeviceSettings previous;
    previous.GroundingEnabled = true;
    previous.ClearancesEnabled = true;
    previous.CheckGpsCadastral = true;
    for (const DeviceSettings* given :
         {static_cast<const DeviceSettings*>(nullptr), static_cast<const DeviceSettings*>(&previous)}) {
        DeviceSettings loaded;
        try {
            loaded = loadSettings(path, given);
        } catch (const std::runtime_error& e) {
            FUZZ_CHECK(*e.what() != '\0');
            return 0;
        }
        FUZZ_CHECK(loaded.Mode == "Handheld" && loaded.GpsAdvancedMode);
        const auto saved = fuzz::scratchPath("saved-settings.xml");
        try {
            saveSettings(loaded, saved);
        } catch (const std::runtime_error& e) {
            FUZZ_CHECK(*e.what() != '\0');
            continue;
        }
        FUZZ_CHECK(loadSettings(saved, nullptr) == loaded);
    }
    return 0;
}
