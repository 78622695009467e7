#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QFont;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace pole {
class GpsMonitor;
}

namespace pole::ui {

class Grid;

// Builders the GPS screen and the GPS dialogs share.

// The monospaced face of the raw NMEA log, at a size in pixels.
QFont nmeaLogFont(int pixelSize);

// The raw NMEA lines: monospaced, selectable, never wrapped.
QLabel* nmeaLogText(const QString& text);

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

// Completes once done() holds, looking every 50 ms and never blocking the UI
// thread meanwhile; each look runs on the thread that awaits.
QCoro::Task<void> pollUntil(std::function<bool()> done);

// Stops the monitor's reader without blocking the UI thread: a stop request,
// then a look every 50 ms until the reader has ended, then the join (which no
// longer waits).
QCoro::Task<void> stopWithoutBlocking(std::shared_ptr<GpsMonitor> monitor);

}  // namespace pole::ui
