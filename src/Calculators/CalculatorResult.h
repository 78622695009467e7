#pragma once

#include "Calculators/DecayEvaluation.h"
#include "Calculators/DecayInput.h"
#include "Core/Inspection.h"

#include <string>

namespace pole::ui {

// What the circumference calculator hands over when the user commits: the
// input, its evaluation at that moment and whether the calculator bitmap is
// to be written with it.
struct DecayPlan {
    decay::Input input;
    decay::DecayEvaluation evaluation;
    bool writeDiagram = true;
};

}  // namespace pole::ui

namespace pole {

// 2 for exactly "DANGER", 1 for exactly "REJECT", 0 for anything else.
int dispositionRank(const std::string& disposition);

// Writes a committed calculator result into the record: disposition (never
// weaker than the record's own), effective circumference and its basis, the
// stored input, the reference version, the calculator layer flag and the
// signature; the freehand strokes go and the area codes are appended to the
// notes. Throws std::runtime_error, leaving the record as it was, when the
// notes would exceed 255 UTF-16 units.
void applyCalculatorResult(Inspection& record, const ui::DecayPlan& plan);

}  // namespace pole
