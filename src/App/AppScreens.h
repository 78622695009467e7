#pragma once

#include "Screens/CalculatorFlow.h"
#include "Screens/ConstructionFlow.h"
#include "Screens/DocumentationScreen.h"
#include "Screens/ExtensionFieldsScreen.h"
#include "Screens/FileScreen.h"
#include "Screens/GpsScreen.h"
#include "Screens/HeaderScreen.h"
#include "Screens/HomeScreen.h"
#include "Screens/ImagesScreen.h"
#include "Screens/PoleScreen.h"
#include "Screens/SettingsScreen.h"
#include "Screens/SyncState.h"
#include "Screens/TimesheetScreen.h"
#include "Screens/WeatherFlow.h"

namespace pole {

// The screens, flows and the weather service, each built on the application's
// context for the application's whole life. Only the files that wire them up
// (and tests that reach into one) include this header, so that App.h stays
// cheap to include.
struct AppScreens {
    explicit AppScreens(screens::ScreenContext& context)
        : home(context),
          settings(context, sync),
          header(context),
          pole(context),
          documentation(context),
          images(context),
          extensionFields(context),
          calculator(context),
          gps(context),
          construction(context),
          files(context, sync),
          weather(context, header),
          timesheet(context) {}

    // Declared first: the settings and file screens keep it.
    screens::SyncSession sync;
    screens::HomeScreen home;
    screens::SettingsScreen settings;
    screens::HeaderScreen header;
    screens::PoleScreen pole;
    screens::DocumentationScreen documentation;
    screens::ImagesScreen images;
    screens::ExtensionFieldsScreen extensionFields;
    screens::CalculatorFlow calculator;
    screens::GpsScreen gps;
    screens::ConstructionFlow construction;
    screens::FileScreen files;
    screens::WeatherFlow weather;
    screens::TimesheetScreen timesheet;
};

}  // namespace pole
