#include "App/App.h"

// Screens and tools that arrive with later work. Until then each one leaves
// "Not available in this version." on the status line.

namespace pole {

void App::showNotAvailable() { context.showNotAvailable(); }

}  // namespace pole
