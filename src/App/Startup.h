#pragma once

#include "Platform/CommandLine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pole {

// The interactive program: reads "--data-dir", points the log there, starts Qt,
// creates the App and runs the event loop. Returns 0 when the window has closed
// and 1 after a start-up failure, which is logged and shown in a message box
// titled "Quorvane startup error".
int startApplication(int argc, char** argv);

// The settings.xml to read and write, after the active configuration set: with
// "--data-dir", that folder's file; otherwise the data folder's, created (0700)
// and seeded once from the assets folder's settings.xml when none stands there.
std::filesystem::path locateSettingsFile();
std::filesystem::path locateSettingsFile(const std::filesystem::path& assets, const std::filesystem::path& data,
                                         bool dataDirGiven);

}  // namespace pole
