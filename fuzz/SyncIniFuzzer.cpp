// sync.ini: the strict reader of a file about to be installed, the tolerant
// reader of the file in use with its endpoint check, and the URL splitter;
// each gives its result or a std::runtime_error with a sentence.
#include "Configuration/SyncEndpoint.h"
#include "Configuration/SyncIni.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string text = fuzz::inputText(data, size);
    try {
        const SyncIniValues values = parseSyncIni(text);
        FUZZ_CHECK(values.size() == 2 && !values.at("Endpoint").empty() && values.at("ApiKey").size() == 64);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    const auto path = fuzz::writeInput(data, size, "sync.ini");
    try {
        const SyncSettings settings = loadSyncSettings(path);
        FUZZ_CHECK(!settings.host.empty() && settings.apiKey.size() == 64);
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    if (const auto endpoint = splitHttpsEndpoint(text)) {
        FUZZ_CHECK(!endpoint->host.empty());
        FUZZ_CHECK(text.find(endpoint->host) != std::string::npos);
    }
    return 0;
}
