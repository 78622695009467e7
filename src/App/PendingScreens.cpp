#include "App/App.h"

#include <QLabel>

// Screens and tools that arrive with later work. Until then each one leaves
// "Not available in this version." on the status line.

namespace pole {

void App::showNotAvailable() {
    setStatus("Not available in this version.");
    // Home, settings and the other screens without a status line would
    // otherwise answer the tap with nothing.
    if (statusText != nullptr && statusText->isHidden()) {
        reportFailure(QStringLiteral("Not available"), QStringLiteral("Not available in this version."));
    }
}

void App::editConstruction() {
    showNotAvailable();
}

void App::showGpsScreen() {
    showNotAvailable();
}

void App::showFiles() {
    showNotAvailable();
}

void App::restartWeather() {
    // The weather service has nothing to reset until it exists.
}

}  // namespace pole
