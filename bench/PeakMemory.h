#pragma once

#include <filesystem>
#include <string>

namespace pole::bench {

// The highest resident memory, in bytes, of a process of the runner that
// does one backup (of the database into the file) or one restore (of the
// file into the data folder) and nothing else. A process of its own, so that
// nothing the runner did before counts.
double peakMemoryOf(const std::string& runner, const std::string& kind, const std::filesystem::path& database,
                    const std::filesystem::path& file);

// The process's side: "orlantic_bench --memory-probe backup|restore DATABASE FILE".
// Prints the peak resident bytes on standard output.
int runMemoryProbe(int argc, char** argv);

}  // namespace pole::bench
