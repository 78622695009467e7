// How long the window goes unanswered when the Excel export starts, on a data
// folder whose every record carries a photograph:
//   orlantic_bench_export_stall [--work FOLDER] [--records N]
// The records are written through the program's own calls (createInspection,
// savePole, setPhoto) and kept between runs. The program's App is launched on
// them, the FILE screen's "Export Excel" tile is pressed and a timer that
// should tick every 5 ms measures the longest time the window's thread did
// not answer, from the press to the end of the export; beside it, the time
// the bar took to move and the time the window's thread takes to read every
// record (what it did before the export started when the records were read
// there).

#include "Generator.h"
#include "SampleImages.h"
#include "Timing.h"

#include "App/App.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Ui/Accessibility.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace pole::bench {
namespace {

struct Options {
    fs::path work = fs::current_path() / "bench-export-stall-work";
    std::size_t records = 5'000;
};

// The folder with its records, made once per count and reused while its stamp stands.
fs::path dataFolder(const Options& options) {
    const fs::path root = options.work / fmt::format("photos-{}", options.records);
    const fs::path stamp = options.work / fmt::format("photos-{}.stamp", options.records);
    if (fs::exists(stamp)) return root;
    fs::remove_all(root);
    fs::create_directories(root / "media");
    fs::copy_file(executableFolder() / "settings.xml", root / "settings.xml");
    std::cerr << "writing " << options.records << " records with a photograph in " << root << " ..." << std::endl;
    Database database(root / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
    for (std::size_t i = 0; i < options.records; ++i) {
        Inspection record = database.createInspection(std::nullopt);
        const Inspection sample = sampleRecord(i, options.records, root / "media");
        record.header = sample.header;
        record.poleNumber = sample.poleNumber;
        record.fields = sample.fields;
        record.fields.erase("drawing_path");
        record.notes = sample.notes;
        database.savePole(record);
        database.setPhoto(record, 1, ImageData{"image/jpeg", samplePhoto(static_cast<int>(i % 3), i)});
    }
    std::ofstream(stamp) << options.records << '\n';
    return root;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) throw std::runtime_error("Missing value after " + argument);
        if (argument == "--work") {
            options.work = fs::absolute(argv[++i]);
        } else if (argument == "--records") {
            options.records = std::stoul(argv[++i]);
        } else {
            throw std::runtime_error("Unknown option " + argument);
        }
    }
    return options;
}

int run(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    fs::create_directories(options.work);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "orlantic_bench_export_stall";
    char* qtArgv[] = {name, nullptr};
    Application application(qtArgc, qtArgv);

    const fs::path folder = dataFolder(options);
    setDataDirectoryOverride(folder);
    configureLogging(folder, "Orlantic");
    App app;
    app.onLaunched();
    QCoreApplication::processEvents();
    app.showFiles();
    QCoreApplication::processEvents();

    // What the window's thread once did before the bar showed: read every record.
    const double readAll = secondsOf([&] { app.fileScreen->allInspections(); });

    const fs::path target = options.work / "export.xlsx";
    app.fileScreen->pickTransferFile = [&target](QWidget*, screens::FileOperation) {
        return std::optional<fs::path>(target);
    };
    auto* tile = ui::findByAccessibleName<QAbstractButton>(app.window.get(), QStringLiteral("Export Excel"));
    auto* bar = app.window->findChild<QProgressBar*>();
    if (tile == nullptr || bar == nullptr) throw std::runtime_error("The FILE screen has no Excel tile or bar");

    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 moved = -1;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
        if (moved < 0 && bar->isVisible() && bar->maximum() > 0 && bar->value() > 0) moved = clock.elapsed();
    });
    clock.start();
    ticks.start();
    tile->click();
    while (app.context.busy() || !app.context.dialogOpen())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 total = clock.elapsed();
    longest = std::max(longest, total - last);
    ticks.stop();

    std::cout << fmt::format(
        "{} records with a photograph: longest unanswered {} ms, bar moved after {} ms, export {} ms; reading every "
        "record on the window's thread takes {:.0f} ms\n",
        options.records, longest, moved, total, readAll * 1000);
    return 0;
}

}  // namespace
}  // namespace pole::bench

int main(int argc, char** argv) {
    try {
        return pole::bench::run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
