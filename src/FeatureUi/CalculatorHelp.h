#pragma once

#include <QToolButton>

#include <filesystem>
#include <functional>

namespace pole::ui {

// The circumference calculator's icon button beside the Eff Circ label: the
// icon at that size on a transparent face, tooltip "Additional information",
// accessible name "Eff Circ calculator".
QToolButton* calculatorHelp(const std::filesystem::path& icon, double size, std::function<void()> onClick);

}  // namespace pole::ui
