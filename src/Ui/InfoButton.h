#pragma once

#include <QString>
#include <QToolButton>

#include <filesystem>

namespace pole::ui {

// A square icon button on a transparent face with the tooltip "Additional
// information", as the help and calculator buttons beside form labels show it.
// The icon is side square; the button around it, which takes the taps, is at
// least kTouchMinimum square.
QToolButton* infoButton(const QString& accessibleName, const std::filesystem::path& icon, int side);

// Gives an info button's icon a new side, keeping the button a touch target.
void setInfoIconSide(QToolButton* button, int side);

}  // namespace pole::ui
