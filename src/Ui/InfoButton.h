#pragma once

#include <QString>
#include <QToolButton>

#include <filesystem>

namespace pole::ui {

// A square icon button on a transparent face with the tooltip "Additional
// information", as the help and calculator buttons beside form labels show it.
QToolButton* infoButton(const QString& accessibleName, const std::filesystem::path& icon, int side);

}  // namespace pole::ui
