#include "FeatureUi/CalculatorHelp.h"

#include "Ui/InfoButton.h"

#include <cmath>

namespace pole::ui {

QToolButton* calculatorHelp(const std::filesystem::path& icon, double size, std::function<void()> onClick) {
    QToolButton* button = infoButton(QStringLiteral("Eff Circ calculator"), icon, static_cast<int>(std::lround(size)));
    QObject::connect(button, &QToolButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick) onClick();
    });
    return button;
}

}  // namespace pole::ui
