// The home screen's PREV/NEXT tap at several record counts, each against one
// full repaint of the same home screen in the same run:
//   orlantic_bench_home [--work FOLDER] [--records N,N,...] [--taps N] [--with-media] [--pictures FOLDER]
// One line per record count with the median tap, the median repaint and their
// ratio, and the tap at each count against the tap at the smallest one.

#include "Generator.h"
#include "Timing.h"

#include "App/App.h"
#include "App/Application.h"
#include "App/MainWindow.h"
#include "Diagnostics/DiagnosticLog.h"
#include "Platform/AppFolders.h"
#include "Ui/Accessibility.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QWidget>

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {
namespace {

constexpr const char* kFolderVersion = "orlantic-bench-home-data 1";

struct Options {
    fs::path work = fs::current_path() / "bench-home-work";
    std::vector<std::size_t> records{100, 10'000, 30'000};
    int taps = 54;    // timed taps per record count, walking NEXT then PREV (three rounds)
    int builds = 21;  // timed builds of the whole screen per record count
    bool withMedia = false;
    fs::path pictures;  // where pictures of the screens before and after a NEXT go, when given
};

std::string loadAverage() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3) return "?";
    return fmt::format("{:.1f} {:.1f} {:.1f}", load[0], load[1], load[2]);
}

// The bench's records, generated once per count and reused while the stamp matches.
fs::path dataFolder(const Options& options, std::size_t records) {
    const std::string name = fmt::format("home-{}{}", records, options.withMedia ? "-media" : "");
    const fs::path root = options.work / name;
    const fs::path stamp = options.work / (name + ".stamp");
    const std::string expected = fmt::format("{} {} {}", kFolderVersion, records, options.withMedia);
    std::string found;
    if (std::ifstream in(stamp); in) std::getline(in, found);
    if (found == expected && fs::exists(root / "inspections.sqlite3")) return root;
    fs::remove(stamp);
    fs::remove_all(root);
    std::cerr << "generating " << records << " records in " << root << " ..." << std::endl;
    generateDataFolder(root, records, executableFolder() / "settings.xml", options.withMedia);
    std::ofstream(stamp) << expected << '\n';
    return root;
}

// Lets the event loop finish what a change left behind: layout, paint and the
// widgets a rebuilt page deleted.
void settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The program's App on one data folder, launched as at start-up and left on
// its home screen.
class HomeSession {
public:
    HomeSession(fs::path folder, std::size_t records, bool withMedia) : folder_(std::move(folder)), records_(records) {
        enter();
        configureLogging(folder_, "Orlantic");
        app_ = std::make_unique<App>();
        app_->onLaunched();
        settle();
        if (app_->context.screenKey() != "home")
            throw std::runtime_error("The home screen did not open on " + folder_.string());
        start_ = startId(records_, withMedia);
        app_->showHome(start_);
        settle();
    }

    // The walk starts in the middle, on a record whose id is 2 of every 20,
    // and goes over ten records and back, so that the taps at every count
    // cross the same kinds of records, none of them with media (ids 1 of
    // every 20). With media it starts on id 20 of every 20, whose NEXT lands
    // on a record with photographs and a drawing.
    static std::int64_t startId(std::size_t records, bool withMedia) {
        return static_cast<std::int64_t>(records / 2 / 20 * 20 + (withMedia ? 20 : 2));
    }

    std::size_t records() const { return records_; }

    // NEXT for the first half of each round of 2 x steps taps, then PREV back.
    static bool forward(int step, int steps) { return step % (2 * steps) < steps; }
    void tap(int step, int steps) {
        enter();
        const bool forward = HomeSession::forward(step, steps);
        const QString caption = forward ? QStringLiteral("Next record") : QStringLiteral("Previous record");
        auto* button = ui::findByAccessibleName<QAbstractButton>(app_->window.get(), caption);
        if (button == nullptr || !button->isEnabled()) {
            throw std::runtime_error("No enabled tile " + caption.toStdString());
        }
        button->click();
        settle();
    }

    // The whole home screen built again on the first record of the walk, as
    // every visit of the home screen but PREV and NEXT builds it.
    void build() {
        enter();
        app_->showHome(start_);
        settle();
    }

    // A picture of the window as it stands.
    void picture(const fs::path& file) const {
        if (!app_->window->grab().save(QString::fromStdString(file.string()))) {
            throw std::runtime_error("Cannot save " + file.string());
        }
    }

    // One full repaint of the home screen as it stands.
    void repaint() {
        enter();
        auto* home = app_->window->findChild<QWidget*>(QStringLiteral("homeLayout"));
        if (home == nullptr) throw std::runtime_error("No home screen to repaint");
        home->repaint();
    }

private:
    // The folder is the program's data folder for whatever the screen reads.
    void enter() const { setDataDirectoryOverride(folder_); }

    fs::path folder_;
    std::size_t records_;
    std::int64_t start_ = 1;
    std::unique_ptr<App> app_;
};

std::vector<std::size_t> parseCounts(const std::string& text) {
    std::vector<std::size_t> counts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) counts.push_back(static_cast<std::size_t>(std::stoul(item)));
    if (counts.empty() || *std::min_element(counts.begin(), counts.end()) < 100) {
        throw std::runtime_error("--records takes counts of at least 100, such as 100,10000,30000");
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(argument + " needs a value");
            return argv[++i];
        };
        if (argument == "--work") {
            options.work = fs::absolute(value());
        } else if (argument == "--records") {
            options.records = parseCounts(value());
        } else if (argument == "--taps") {
            options.taps = std::max(4, std::stoi(value()));
        } else if (argument == "--with-media") {
            options.withMedia = true;
        } else if (argument == "--pictures") {
            options.pictures = fs::absolute(value());
        } else {
            throw std::runtime_error(
                "Usage: orlantic_bench_home [--work FOLDER] [--records N,N,...] [--taps N] [--with-media] "
                "[--pictures FOLDER]");
        }
    }
    return options;
}

int run(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    fs::create_directories(options.work);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "orlantic_bench_home";
    char* qtArgv[] = {name, nullptr};
    Application application(qtArgc, qtArgv);

    std::vector<std::unique_ptr<HomeSession>> sessions;
    for (std::size_t records : options.records) {
        sessions.push_back(std::make_unique<HomeSession>(dataFolder(options, records), records, options.withMedia));
    }
    if (!options.pictures.empty()) {
        fs::create_directories(options.pictures);
        for (auto& session : sessions) {
            session->picture(options.pictures / fmt::format("home-{}.png", session->records()));
            session->tap(0, 1);
            session->picture(options.pictures / fmt::format("home-{}-next.png", session->records()));
            session->tap(1, 1);
        }
    }
    const std::string loadBefore = loadAverage();

    // Taps and repaints alternate, and so do the record counts, so that a
    // change in the machine's load falls on all of them alike. A few untimed
    // rounds first. With media only the NEXT taps count: they land on the
    // record with media.
    const int steps = options.withMedia ? 1 : 9;
    for (int step = 0; step < 2 * steps; ++step) {
        for (auto& session : sessions) {
            session->tap(step, steps);
            session->repaint();
        }
    }
    std::vector<std::vector<double>> taps(sessions.size());
    std::vector<std::vector<double>> repaints(sessions.size());
    for (int step = 0; step < options.taps; ++step) {
        for (std::size_t s = 0; s < sessions.size(); ++s) {
            const double tap = secondsOf([&] { sessions[s]->tap(step, steps); });
            if (!options.withMedia || HomeSession::forward(step, steps)) taps[s].push_back(tap);
            repaints[s].push_back(secondsOf([&] { sessions[s]->repaint(); }));
        }
    }

    // Builds of the whole screen, for comparison.
    std::vector<std::vector<double>> builds(sessions.size());
    for (int run = 0; run < options.builds; ++run) {
        for (std::size_t s = 0; s < sessions.size(); ++s) {
            builds[s].push_back(secondsOf([&] { sessions[s]->build(); }));
            repaints[s].push_back(secondsOf([&] { sessions[s]->repaint(); }));
        }
    }

    std::cout << fmt::format(
        "# home screen PREV/NEXT, {} taps and {} builds per count{}; load average before {}, after {}\n", options.taps,
        options.builds, options.withMedia ? ", the bench's data with media" : "", loadBefore, loadAverage());
    const double smallest = median(taps.front());
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        const double tap = median(taps[s]);
        const double repaint = median(repaints[s]);
        std::cout << fmt::format(
            "tap {:>6} records {:>8.3f} ms   repaint {:>8.3f} ms   tap/repaint {:>5.2f} (goal <= 2.0 {})   "
            "tap/tap at {} {:>5.2f} (goal <= 1.2 {})\n",
            sessions[s]->records(), tap * 1000, repaint * 1000, tap / repaint, tap / repaint <= 2.0 ? "met" : "MISSED",
            sessions.front()->records(), tap / smallest, tap / smallest <= 1.2 ? "met" : "MISSED");
    }
    for (std::size_t s = 0; s < sessions.size(); ++s) {
        std::cout << fmt::format("build {:>4} records {:>8.3f} ms\n", sessions[s]->records(), median(builds[s]) * 1000);
    }
    sessions.clear();
    setDataDirectoryOverride({});
    return 0;
}

}  // namespace
}  // namespace pole::bench

int main(int argc, char** argv) {
    try {
        return pole::bench::run(argc, argv);
    } catch (const std::exception& failure) {
        std::cerr << "benchmark failed: " << failure.what() << std::endl;
        return 1;
    }
}
