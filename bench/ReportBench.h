#pragma once

#include "Generator.h"
#include "Measure.h"

namespace pole::bench {

// The inspection report of all Completed records, in pages per second,
// against its limit: the same page images encoded with libjpeg alone (the
// encoder under the program's) and written as a PDF by img2pdf.
void measureReport(const Options& options, const Runs& runs, const GeneratedFolder& folder);

}  // namespace pole::bench
