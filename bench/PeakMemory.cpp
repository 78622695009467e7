#include "PeakMemory.h"

#include "Process.h"

#include "Records/Database.h"
#include "Records/Schema.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pole::bench {

namespace {

// The "VmHWM:" line of /proc/self/status (the peak resident set), in bytes.
double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    }
    throw std::runtime_error("No VmHWM in /proc/self/status");
}

}  // namespace

double peakMemoryOf(const std::string& runner, const std::string& kind, const fs::path& database,
                    const fs::path& file) {
    return std::stod(runProgram({runner, "--memory-probe", kind, database.string(), file.string()}));
}

int runMemoryProbe(int argc, char** argv) {
    try {
        if (argc != 5) throw std::runtime_error("Usage: --memory-probe backup|restore DATABASE FILE");
        const std::string kind = argv[2];
        const fs::path database = argv[3];
        Database opened(database, "Jordan Ellery", "", false);
        if (kind == "backup") {
            opened.backup(argv[4], schema::kCurrentVersion);
        } else if (kind == "restore") {
            opened.restore(argv[4], database.parent_path());
        } else {
            throw std::runtime_error("Unknown probe " + kind);
        }
        std::cout << peakResidentBytes() << std::endl;
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "memory probe failed: " << failure.what() << std::endl;
        return 1;
    }
}

}  // namespace pole::bench
