// The VESK.cfg ZIP layer: its entries, each inside the archive and named as a
// configuration file, or a std::runtime_error with a sentence.
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationFiles.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const std::string bytes = fuzz::inputText(data, size);
    try {
        const FileMap files = readConfigurationZip(bytes);
        FUZZ_CHECK(files.size() >= 10 && files.size() <= 13);
        std::size_t total = 0;
        for (const auto& [name, content] : files) {
            FUZZ_CHECK(isConfigurationFileName(name));
            total += content.size();
        }
        FUZZ_CHECK(total <= bytes.size());
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
