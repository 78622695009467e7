#include "App/Startup.h"

#include "App/App.h"
#include "App/Application.h"
#include "Configuration/ActiveConfiguration.h"
#include "Core/Files.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Version.h"

#include <QMessageBox>

#include <cstdint>
#include <exception>
#include <memory>

namespace pole {
namespace {

constexpr std::uint32_t kUnspecifiedFailure = 0x80004005;

void showStartupError(const std::string& text) {
    std::unique_ptr<QApplication> temporary;
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "orlantic";
        static char* argv[] = {name, nullptr};
        temporary = std::make_unique<QApplication>(argc, argv);
    }
    QMessageBox::critical(nullptr, QStringLiteral("Quorvane startup error"), QString::fromStdString(text));
}

}  // namespace

std::filesystem::path locateSettingsFile(const std::filesystem::path& assets, const std::filesystem::path& data,
                                         bool dataDirGiven) {
    const std::filesystem::path candidate = data / "settings.xml";
    if (!dataDirGiven) {
        // An installed program's own folder is read-only: the user's copy lives
        // in the data folder, seeded once from the delivered one.
        createPrivateDirectories(data);
        copyFileOnce(assets / "settings.xml", candidate);
    }
    return settingsPath(candidate);
}

std::filesystem::path locateSettingsFile() {
    const std::filesystem::path given = dataDirectoryOverride();
    if (!given.empty()) {
        return locateSettingsFile({}, given, true);
    }
    return locateSettingsFile(assetsDirectory(), dataDirectory(), false);
}

int startApplication(int argc, char** argv) {
    std::unique_ptr<Application> application;
    try {
        const std::vector<std::string> arguments(argv, argv + argc);
        if (const auto folder = dataDirArgument(arguments)) {
            setDataDirectoryOverride(*folder);
            configureLogging(dataDirectoryOverride(), "Orlantic");
        }
        logDiagnostic("Application entry");
        application = std::make_unique<Application>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Orlantic"));
        QApplication::setApplicationVersion(QString::fromUtf8(kProgramVersion));
        logDiagnostic("Apartment initialized");

        logDiagnostic("Start callback");
        App app;
        app.onLaunched();
        QApplication::exec();
        return 0;
    } catch (const std::exception& failure) {
        logDiagnostic(std::string("Application startup failed: ") + failure.what());
        showStartupError(failure.what());
    } catch (...) {
        logFailureCode("Application startup", kUnspecifiedFailure, "Unknown failure.");
        showStartupError("");
    }
    return 1;
}

}  // namespace pole
