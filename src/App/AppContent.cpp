#include "App/App.h"

#include "App/MainWindow.h"
#include "Screens/ScreenFrame.h"

namespace pole {

void App::createWindowContent() {
    context.createFrame(window.get(), [this](std::string key) { ribbonCommand(key); });
}

void App::applyScreenBackground() {
    if (context.frame != nullptr) context.frame->applyScreenBackground();
}

void App::setSectionTitle(const std::string& section) {
    if (context.frame != nullptr) context.frame->setSectionTitle(section);
}

void App::leavePage() { context.leavePage(); }

void App::ribbonCommand(const std::string&) {
    // The menu bar stays hidden on handheld devices; its commands do nothing.
}

}  // namespace pole
