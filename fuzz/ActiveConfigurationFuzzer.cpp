// configuration/active.txt, the pointer to the active configuration set: it
// names a folder directly inside the configuration folder or nothing, and is
// otherwise refused with one of its two sentences. The configuration folder
// holds a set, a plain file, a link to a folder outside and a FIFO.
#include "Configuration/ActiveConfiguration.h"
#include "FuzzSupport.h"
#include "Platform/AppFolders.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& configurationFolder() {
    static const fs::path folder = [] {
        const fs::path data = pole::fuzz::scratchPath("data");
        const fs::path configuration = data / "configuration";
        fs::create_directories(configuration / "config-{3F2504E0-4F89-41D3-9A0C-0305E82C3301}");
        fs::create_directories(data / "elsewhere");
        std::ofstream(configuration / "plain") << "x";
        fs::create_symlink(data / "elsewhere", configuration / "link");
        ::mkfifo((configuration / "pipe").c_str(), 0600);
        pole::prepareDataFolders({}, data);
        return configuration;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const fs::path& configuration = configurationFolder();
    {
        std::ofstream out(configuration / "active.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const fs::path set = activeConfigurationDirectory();
        FUZZ_CHECK(set.parent_path() == configuration);
        FUZZ_CHECK(fs::is_directory(set));
        const std::string name = set.filename().string();
        FUZZ_CHECK(name != "." && name != ".." && name.find('/') == std::string::npos);
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message == "Invalid active configuration pointer." ||
                   message == "Active configuration is missing. Restore the previous configuration.");
    }
    return 0;
}
