// How long the window goes unanswered when an export starts, on a data folder
// whose every record carries a photograph:
//   orlantic_bench_export_stall [--work FOLDER] [--records N] [--export excel|access|report]
//                               [--evict] [--runs N] [--read-all]
// The records are written through the program's own calls (createInspection,
// setPhoto, completeInspection) and kept between runs. The program's App is
// launched on them, the FILE screen's tile of the export is pressed (for the
// report, its choice dialog is answered with the legacy form as soon as it is
// open) and a timer that should tick every 5 ms measures the longest time the
// window's thread did not answer, from the press until the message that ends
// the export is open. Beside it: when the progress bar was first seen, when it
// first moved, and the whole time.
//
// Just before the press, after the launch, every file of the data folder is
// read once so that the page cache holds it; --evict drops them from the page
// cache instead (a sync, then POSIX_FADV_DONTNEED on every file): the export
// then reads the records from the disk, as on a device where they were
// written days ago. --runs N runs N processes of this program one after
// another and prints every run and the medians. --read-all prints, after the
// export, how long reading every record on the window's thread takes (what
// the window's thread once did before the export started).

#include "Generator.h"
#include "Process.h"
#include "SampleImages.h"
#include "Timing.h"

#include "App/App.h"
#include "App/AppScreens.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Records/Database.h"
#include "Ui/Accessibility.h"
#include "Ui/ContentDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {
namespace {

enum class Export { Excel, Access, Report };

struct Options {
    fs::path work = fs::current_path() / "bench-export-stall-work";
    std::size_t records = 5'000;
    Export exportKind = Export::Excel;
    std::string exportName = "excel";
    bool evict = false;
    int runs = 1;
    bool readAll = false;
};

// What one run measured, in milliseconds from the press (-1: never).
struct Figures {
    double appeared = -1;
    double moved = -1;
    double longest = 0;
    double total = 0;
};

// The folder with its records, made once per count and reused while its stamp
// stands. Every record gets one photograph; the records the generator makes
// Completed are completed, so that the report has them all.
fs::path dataFolder(const Options& options) {
    const fs::path root = options.work / fmt::format("photos-{}", options.records);
    const fs::path stamp = options.work / fmt::format("photos-{}.completed.stamp", options.records);
    if (fs::exists(stamp)) return root;
    fs::remove_all(root);
    fs::create_directories(root / "media");
    fs::copy_file(executableFolder() / "settings.xml", root / "settings.xml");
    std::cerr << "writing " << options.records << " records with a photograph in " << root << " ..." << std::endl;
    Database database(root / "inspections.sqlite3", "Dana Reyes", "Eastern Standard Time", false);
    for (std::size_t i = 0; i < options.records; ++i) {
        const Inspection created = database.createInspection(std::nullopt);
        // The sample's content under the new record's identity; no drawing.
        Inspection record = sampleRecord(i, options.records, root / "media");
        const bool completed = record.status == kStatusCompleted;
        record.id = created.id;
        record.uuid = created.uuid;
        record.createdLocal = created.createdLocal;
        record.status = created.status;
        record.fields.erase("drawing_path");
        record.fields.erase("drawing_strokes");
        database.setPhoto(record, 1, ImageData{"image/jpeg", samplePhoto(static_cast<int>(i % 3), i)});
        if (completed) database.completeInspection(record);
    }
    std::ofstream(stamp) << options.records << '\n';
    return root;
}

// The bytes of the file that the page cache holds.
std::uintmax_t residentBytes(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat status {};
    std::uintmax_t resident = 0;
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED) {
            const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> pages((size + page - 1) / page);
            if (::mincore(mapped, size, pages.data()) == 0) {
                for (unsigned char in : pages) resident += (in & 1U) != 0 ? page : 0;
            }
            ::munmap(mapped, size);
        }
    }
    ::close(fd);
    return resident;
}

// Drops every file of the folder from the page cache. Written pages are
// flushed first: the cache lets go only of clean ones.
void evictFromPageCache(const fs::path& folder) {
    ::sync();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("Cannot open " + entry.path().string());
        const int advised = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
        if (advised != 0) throw std::runtime_error("posix_fadvise failed on " + entry.path().string());
    }
}

// Reads every file of the folder once, so that the page cache holds it whole.
void loadIntoPageCache(const fs::path& folder) {
    std::vector<char> buffer(1 << 20);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("Cannot open " + entry.path().string());
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--evict") {
            options.evict = true;
            continue;
        }
        if (argument == "--read-all") {
            options.readAll = true;
            continue;
        }
        if (i + 1 >= argc) throw std::runtime_error("Missing value after " + argument);
        if (argument == "--work") {
            options.work = fs::absolute(argv[++i]);
        } else if (argument == "--records") {
            options.records = std::stoul(argv[++i]);
        } else if (argument == "--runs") {
            options.runs = std::max(1, std::stoi(argv[++i]));
        } else if (argument == "--export") {
            options.exportName = argv[++i];
            if (options.exportName == "excel") {
                options.exportKind = Export::Excel;
            } else if (options.exportName == "access") {
                options.exportKind = Export::Access;
            } else if (options.exportName == "report") {
                options.exportKind = Export::Report;
            } else {
                throw std::runtime_error("--export takes excel, access or report");
            }
        } else {
            throw std::runtime_error("Unknown option " + argument);
        }
    }
    return options;
}

// The open dialog with that title, else any open dialog whose title differs
// from it when `other` is set.
ui::ContentDialog* openDialog(const QString& title, bool other) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<ui::ContentDialog*>(widget);
        if (dialog == nullptr || !dialog->isOpen()) continue;
        if ((dialog->title() == title) != other) return dialog;
    }
    return nullptr;
}

std::string dialogText(ui::ContentDialog* dialog) {
    std::string text = dialog->title().toStdString();
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text() != dialog->title() && !label->text().isEmpty()) text += " | " + label->text().toStdString();
    }
    return text;
}

const char* tileName(Export kind) {
    switch (kind) {
        case Export::Excel:
            return "Export Excel";
        case Export::Access:
            return "Export Access";
        case Export::Report:
            return "PDF reports";
    }
    return "";
}

std::string figuresLine(const Figures& figures) {
    return fmt::format("bar seen {:.0f} ms, bar moved {:.0f} ms, longest unanswered {:.0f} ms, total {:.0f} ms",
                       figures.appeared, figures.moved, figures.longest, figures.total);
}

int runOnce(const Options& options) {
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
    app.context.navigation().files();
    QCoreApplication::processEvents();

    screens::FileScreen& files = app.pages->files;
    const char* extension = options.exportKind == Export::Report   ? ".pdf"
                            : options.exportKind == Export::Access ? ".accdb"
                                                                   : ".xlsx";
    const fs::path target = options.work / ("export" + std::string(extension));
    fs::remove(target);
    files.pickTransferFile = [&target](QWidget*, screens::FileOperation) { return std::optional<fs::path>(target); };
    files.pickPdfFile = [&target](QWidget*, const QString&, const QString&) { return std::optional<fs::path>(target); };
    auto* tile =
        ui::findByAccessibleName<QAbstractButton>(app.window.get(), QString::fromUtf8(tileName(options.exportKind)));
    auto* bar = app.window->findChild<QProgressBar*>();
    if (tile == nullptr || bar == nullptr) throw std::runtime_error("The FILE screen has no such tile or no bar");

    // The launch's integrity check reads the whole file on the pool: the
    // export starts after it has answered, as when the user comes to the FILE
    // screen seconds after the start.
    QElapsedTimer waited;
    waited.start();
    while (app.pages->home.integrityText == "Unavailable" && waited.elapsed() < 300'000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const fs::path database = folder / "inspections.sqlite3";
    std::string cache;
    if (options.evict) {
        const std::uintmax_t before = residentBytes(database);
        evictFromPageCache(folder);
        cache = fmt::format(" (database in the page cache: {} MB, after eviction {} MB)", before >> 20,
                            residentBytes(database) >> 20);
    } else {
        const std::uintmax_t before = residentBytes(database);
        loadIntoPageCache(folder);
        cache = fmt::format(" (database in the page cache: {} MB, after reading it {} MB)", before >> 20,
                            residentBytes(database) >> 20);
    }

    QElapsedTimer clock;
    qint64 last = 0;
    Figures figures;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        figures.longest = std::max(figures.longest, static_cast<double>(now - last));
        last = now;
        if (figures.appeared < 0 && bar->isVisible()) figures.appeared = static_cast<double>(now);
        if (figures.moved < 0 && bar->isVisible() && bar->maximum() > 0 && bar->value() > 0) {
            figures.moved = static_cast<double>(now);
        }
    });
    const QString choiceTitle = QStringLiteral("Export PDF Records");
    clock.start();
    ticks.start();
    tile->click();
    bool answered = options.exportKind != Export::Report;
    ui::ContentDialog* outcome = nullptr;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!answered) {
            if (ui::ContentDialog* choice = openDialog(choiceTitle, false)) {
                // The handheld form confirms with its start picture, the others with Continue.
                for (const char* button : {"Start PDF export", "Continue"}) {
                    auto* found = ui::findByAccessibleName<QAbstractButton>(choice, QString::fromUtf8(button));
                    if (found != nullptr && found->isVisibleTo(choice) && found->isEnabled()) {
                        found->click();
                        answered = true;
                        break;
                    }
                }
            }
            continue;
        }
        if (app.context.busy()) continue;
        if ((outcome = openDialog(choiceTitle, true)) != nullptr) break;
    }
    figures.total = static_cast<double>(clock.elapsed());
    figures.longest = std::max(figures.longest, figures.total - static_cast<double>(last));
    ticks.stop();
    const std::string ended = dialogText(outcome);
    std::error_code ignored;
    const std::uintmax_t written = fs::file_size(target, ignored);
    fs::remove(target, ignored);

    std::cout << fmt::format(
        "{} records with a photograph, {}{}: {}; ended with \"{}\" ({} MB written){}; "
        "integrity check at launch: {} after {} ms\n",
        options.records, options.exportName, options.evict ? ", evicted" : ", cached", figuresLine(figures), ended,
        written == static_cast<std::uintmax_t>(-1) ? 0 : written >> 20, cache, app.pages->home.integrityText,
        waited.elapsed());
    // For --runs: the figures on a line of their own.
    std::cout << fmt::format("figures {} {} {} {}\n", figures.appeared, figures.moved, figures.longest, figures.total);
    if (options.readAll) {
        const double seconds = secondsOf([&] { app.context.database()->searchInspections(""); });
        std::cout << fmt::format("reading every record on the window's thread takes {:.0f} ms\n", seconds * 1000);
    }
    std::cout.flush();
    // The App's end (its integrity check, the open message, the log) is no
    // part of the figures.
    std::_Exit(0);
}

// Runs the program once per run, each in a process of its own, and prints the medians.
int runMany(const Options& options, int argc, char** argv) {
    std::vector<std::string> arguments{(executableFolder() / "orlantic_bench_export_stall").string()};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs") {
            ++i;
            continue;
        }
        arguments.emplace_back(argv[i]);
    }
    std::vector<double> appeared;
    std::vector<double> moved;
    std::vector<double> longest;
    std::vector<double> total;
    for (int run = 0; run < options.runs; ++run) {
        const std::string output = runProgram(arguments, true);
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("figures ", 0) != 0) {
                std::cout << "run " << run + 1 << ": " << line << '\n' << std::flush;
                continue;
            }
            Figures figures;
            std::istringstream(line.substr(8)) >> figures.appeared >> figures.moved >> figures.longest >> figures.total;
            appeared.push_back(figures.appeared);
            moved.push_back(figures.moved);
            longest.push_back(figures.longest);
            total.push_back(figures.total);
        }
    }
    if (total.empty()) throw std::runtime_error("No run printed its figures");
    const Figures medians{median(appeared), median(moved), median(longest), median(total)};
    std::cout << fmt::format("median of {}, {}{}: {}\n", total.size(), options.exportName,
                             options.evict ? ", evicted" : ", cached", figuresLine(medians));
    return 0;
}

}  // namespace
}  // namespace pole::bench

int main(int argc, char** argv) {
    try {
        const pole::bench::Options options = pole::bench::parseOptions(argc, argv);
        if (options.runs > 1) return pole::bench::runMany(options, argc, argv);
        return pole::bench::runOnce(options);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
