#pragma once

#include "Configuration/DeviceSettings.h"

namespace pole::screens {

class ScreenContext;

// The one way settings are stored: the values every save forces, settings.xml
// written, and the running program brought up to them (the database's
// inspector, time zone and GPS switch, the weather service, the keyboard, the
// cadastral warnings). Says so on the status line; a failure leaves the
// settings in force as they were and is reported.
void saveSettings(ScreenContext& context, DeviceSettings settings);

}  // namespace pole::screens
