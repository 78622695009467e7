#include "App/App.h"

#include <QLabel>

// Screens and tools that arrive with later work. Until then each one leaves
// "Not available in this version." on the status line.

namespace pole {

void App::showNotAvailable() {
    setStatus("Not available in this version.");
}

void App::showHeader() {
    showNotAvailable();
}

void App::showPole(bool) {
    showNotAvailable();
}

void App::showFiles() {
    showNotAvailable();
}

bool App::saveInspection() {
    showNotAvailable();
    return false;
}

void App::deleteRecord(std::int64_t, const std::string&, const std::string&, std::optional<std::int64_t>) {
    showNotAvailable();
}

void App::restartWeather() {
    // The weather service has nothing to reset until it exists.
}

}  // namespace pole
