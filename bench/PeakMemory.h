#pragma once

#include "Generator.h"
#include "Measure.h"

#include <filesystem>
#include <string>

namespace pole::bench {

// The highest resident memory, in bytes, of a process of the runner that
// does one piece of work and nothing else: a backup of the database into the
// file, a restore of the file into the database's folder, a GeoPackage export
// with its pictures or the inspection report of all records into the file,
// or the staging of an upload in the database's folder (the file unused). A
// process of its own, so that nothing the runner did before counts.
double peakMemoryOf(const std::string& runner, const std::string& kind, const std::filesystem::path& database,
                    const std::filesystem::path& file);

// The process's side: "orlantic_bench --memory-probe KIND DATABASE FILE" with
// KIND backup, restore, export, report or sync. Prints the peak resident
// bytes on standard output.
int runMemoryProbe(int argc, char** argv);

// The peak memory of the export with pictures, the report and the sync
// staging on the large folder against the same on the small one.
void measureWorkMemory(const Options& options, const GeneratedFolder& large, const GeneratedFolder& small);

}  // namespace pole::bench
