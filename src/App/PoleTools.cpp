#include "App/App.h"

// Tools the pole screen opens that arrive with later work. Each says so on the
// status line, so that a button never does nothing silently.

namespace pole {

void App::editCalculator() { setStatus("Not available in this version."); }

void App::editConstruction() { setStatus("Not available in this version."); }

void App::copyPreviousRecord() { setStatus("Not available in this version."); }

void App::showExtensionFields() { setStatus("Not available in this version."); }

}  // namespace pole
