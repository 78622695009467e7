#pragma once

#include "Devices/PortScan.h"

#include <QCoroTask>

#include <functional>

namespace pole::screens {

class ScreenContext;

// The GPS test of the settings screen: the test dialog on the configured port
// and rate. With a dialog or a long operation under way it says "Wait for the
// current operation to finish." instead; with GPS off it does nothing. The
// dialog's receiver has stopped before the flow ends, and nothing is stored.
QCoro::Task<void> showGpsTest(ScreenContext& context);

// The port scan of the settings screen: the scan dialog, and the port and rate
// of the row the inspector accepts stored as the device's receiver. Does
// nothing with a dialog or a long operation under way or with GPS off. In the
// Handheld mode the settings screen is built again afterwards (showSettings).
// options say which program probes the ports.
QCoro::Task<void> showGpsScan(ScreenContext& context, PortScanOptions options, std::function<void()> showSettings);

}  // namespace pole::screens
