#pragma once

#include "Generator.h"
#include "Measure.h"

namespace pole::bench {

// The Excel export of all records against openpyxl writing the same cells in
// write-only mode, and the GeoPackage export (with its pictures and without)
// against ogr2ogr converting the same rows from a CSV.
void measureExports(const Options& options, const Runs& runs, const GeneratedFolder& folder);

}  // namespace pole::bench
