#pragma once

#include <QSize>

#include <functional>

class QWidget;

namespace pole::ui {

// Calls handler with the widget's new size after every resize, for as long as the
// widget lives.
void onSizeChanged(QWidget* widget, std::function<void(QSize size)> handler);

}  // namespace pole::ui
