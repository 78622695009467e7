#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

class QFont;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace pole::ui {

class Grid;

// Builders the GPS screen and the GPS dialogs share.

// The monospaced face of the raw NMEA log, at a size in pixels.
QFont nmeaLogFont(int pixelSize);

// A plain-text label (never markup) of that pixel size, wrapping or not.
QLabel* gpsText(const QString& text, int pixelSize, bool wrap);

// A text button at least 44 high that shares the width of its row.
QPushButton* gpsTextButton(const QString& text);

// The widget in a scroll area that scrolls it sideways only (a scroll bar
// when needed), of a fixed height when one is given.
QScrollArea* sidewaysScroller(QWidget* content, int height = 0);

// The widget in a scroll area that scrolls it up and down only.
QScrollArea* verticalScroller(QWidget* content);

// The widgets side by side in columns of those weights, spacing apart.
Grid* sideBySide(std::initializer_list<QWidget*> children, const std::vector<double>& weights, double spacing);

// A vertical panel of the widgets, spacing apart, each at its own height.
QWidget* gpsColumn(std::initializer_list<QWidget*> children, int spacing);

}  // namespace pole::ui
