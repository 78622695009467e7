// What the running GPS monitor costs the machine: CPU time of this process
// per second of a receiver streaming a real capture through a
// pseudo-terminal at 115200 baud, one epoch a second as a receiver sends
// them, with the GPS screen shown, with its window hidden, and with the
// monitor alone (no screen):
//   orlantic_bench_gps [--capture FILE] [--seconds N] [--rounds N] [--picture PNG] [--clock-ahead SECONDS]
// --picture keeps the screen as it showed after its first seconds;
// --clock-ahead sets the computer's clock that far ahead of the receiver's.
// CPU time is read with getrusage (all threads of this process; the
// receiver is a child process and not counted), so that other load on the
// machine does not enter the figure. The screen's repaints are counted on
// the sky plot and the status text beside the fixes that arrived.

#include "Configuration/DeviceSettings.h"
#include "Devices/GpsClock.h"
#include "Devices/GpsMonitor.h"
#include "Devices/NmeaCapture.h"
#include "Devices/NmeaFields.h"
#include "FeatureUi/GpsCaptureView.h"
#include "FeatureUi/SatelliteViews.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace pole::bench {
namespace {

constexpr unsigned kBaud = 115200;
constexpr double kBytesPerSecond = kBaud / 10.0;  // 8N1: ten bits a byte

std::int64_t monotonicNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The receiver: a child process writing epoch k of the capture (looped) at
// start + k seconds into the pseudo-terminal's master side, at the line's
// pace of 115200 baud.
pid_t startReceiver(int master, const std::vector<NmeaEpoch>& epochs, std::int64_t start) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (std::size_t k = 0;; ++k) {
        const std::int64_t due = start + static_cast<std::int64_t>(k) * 1'000'000'000;
        const std::int64_t wait = due - monotonicNanoseconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        const std::string& bytes = epochs[k % epochs.size()].bytes;
        for (std::size_t at = 0; at < bytes.size(); at += 64) {
            const std::size_t n = std::min<std::size_t>(64, bytes.size() - at);
            if (::write(master, bytes.data() + at, n) < 0) ::_exit(0);
            std::this_thread::sleep_for(std::chrono::duration<double>(n / kBytesPerSecond));
        }
    }
}

// The pseudo-terminal that plays the serial port, linked as ttyS4 (COM5)
// into a device folder of its own.
struct Port {
    int master = -1;
    fs::path folder;

    Port() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pty");
        termios settings{};
        ::tcgetattr(master, &settings);
        ::cfmakeraw(&settings);
        ::cfsetispeed(&settings, B115200);
        ::cfsetospeed(&settings, B115200);
        ::tcsetattr(master, TCSANOW, &settings);
        folder = fs::temp_directory_path() / fmt::format("orlantic-bench-gps-{}", ::getpid());
        fs::create_directories(folder);
        fs::create_symlink(::ptsname(master), folder / "ttyS4");
        ::setenv("ORLANTIC_SERIAL_DEVICE_DIR", folder.c_str(), 1);
    }
    ~Port() {
        ::close(master);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// Counts the paint events a widget receives.
// Counts the paint events widgets receive, and the repaints of the screen:
// paint events more than 20 ms after the one before.
class PaintCounter : public QObject {
public:
    int count = 0;
    int passes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            const std::int64_t now = monotonicNanoseconds();
            if (now - last_ > 20'000'000) ++passes;
            last_ = now;
        }
        return false;
    }
    void reset() { count = passes = 0; }

private:
    std::int64_t last_ = 0;
};

struct Phase {
    std::string name;
    double seconds = 0;
    double cpu = 0;
    int fixes = 0;
    int plotPaints = 0;
    int textPaints = 0;
    int repaints = 0;
};

// Runs the event loop for the given time, noting each distinct fix the
// monitor shows.
void runFor(double seconds, const GpsMonitor& monitor, std::set<std::string>& fixes) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (const auto fix = monitor.status().fix) fixes.insert(fix->utcTime);
    });
    look.start(100);
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void print(const Phase& p) {
    std::cout << fmt::format("{:<28} {:6.1f} s  CPU {:7.3f} s = {:5.2f} % of a core   fixes {:5.2f}/s", p.name,
                             p.seconds, p.cpu, 100.0 * p.cpu / p.seconds, p.fixes / p.seconds);
    if (p.plotPaints >= 0) {
        std::cout << fmt::format("   screen repaints {:4.2f}/s (sky plot {:4.2f}/s, status text {:4.2f}/s)",
                                 p.repaints / p.seconds, p.plotPaints / p.seconds, p.textPaints / p.seconds);
    }
    std::cout << std::endl;
}

int run(int argc, char** argv) {
    fs::path capture = fs::path(ORLANTIC_BENCH_SOURCE_DIR) / "../tests/Devices/fixtures/nmea/bu353s4.log";
    double seconds = 30;
    int rounds = 3;
    std::int64_t clockAhead = 0;
    fs::path picture;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--capture") {
            capture = argv[i + 1];
        } else if (option == "--seconds") {
            seconds = std::stod(argv[i + 1]);
        } else if (option == "--clock-ahead") {
            clockAhead = std::stoll(argv[i + 1]);
        } else if (option == "--picture") {
            picture = argv[i + 1];
        } else if (option == "--rounds") {
            rounds = std::max(1, std::stoi(argv[i + 1]));
        } else {
            throw std::runtime_error("unknown option " + option);
        }
    }
    std::ifstream in(capture, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<NmeaEpoch> epochs = splitNmeaEpochs(text.str());
    if (epochs.empty()) throw std::runtime_error("no epochs in " + capture.string());

    // The computer's clock follows the capture: epoch k's time, a second
    // later, at start + k seconds, looping with the receiver.
    const std::int64_t firstTime = readNmeaTime(epochs.front().timeField, {}, 1'420'000'000).value_or(0);
    std::int64_t lastTime = firstTime;
    for (const NmeaEpoch& epoch : epochs) lastTime = readNmeaTime(epoch.timeField, {}, firstTime).value_or(lastTime);
    const std::int64_t loop = lastTime - firstTime + 1;

    Port port;
    const std::int64_t start = monotonicNanoseconds() + 500'000'000;
    GpsClock clock = systemGpsClock();
    clock.unixSeconds = [=] {
        const std::int64_t elapsed = (monotonicNanoseconds() - start) / 1'000'000'000;
        return firstTime + (elapsed < 0 ? 0 : elapsed % loop) + 1 + clockAhead;
    };
    const pid_t receiver = startReceiver(port.master, epochs, start);

    QApplication app(argc, argv);
    DeviceSettings settings;
    settings.GpsComPort = "COM5";
    settings.GpsBaudRate = static_cast<int>(kBaud);

    std::cout << fmt::format("capture {} ({} epochs), {} s a phase, load {}", capture.filename().string(),
                             epochs.size(), seconds,
                             [] {
                                 double load[3] = {0, 0, 0};
                                 ::getloadavg(load, 3);
                                 return fmt::format("{:.1f} {:.1f} {:.1f}", load[0], load[1], load[2]);
                             }())
              << std::endl;

    std::vector<Phase> phases;
    // The measures take turns, so that the machine's load falls on each alike.
    for (int round = 0; round < rounds; ++round) {
        {
            // What this bench costs by itself: the event loop and its look at
            // a monitor every 100 ms, with no receiver read.
            GpsMonitor idle(clock);
            std::set<std::string> none;
            const double cpu = cpuSeconds();
            runFor(seconds, idle, none);
            phases.push_back({"bench alone (no monitor)", seconds, cpuSeconds() - cpu, 0, -1, -1, -1});
            print(phases.back());
        }
        {
            auto view = ui::openGpsCaptureView(settings, std::nullopt, {}, {}, {}, clock);
            QWidget window;
            window.resize(390, 844);
            view->root()->setParent(&window);
            view->root()->resize(390, 844);
            window.show();
            view->activate();
            PaintCounter plot;
            PaintCounter text;
            PaintCounter all;
            view->root()->findChild<ui::SkyPlot*>()->installEventFilter(&plot);
            window.installEventFilter(&all);
            for (QWidget* widget : window.findChildren<QWidget*>()) widget->installEventFilter(&all);
            for (QLabel* label : view->root()->findChildren<QLabel*>()) {
                if (label->accessibleName() == QStringLiteral("GPS status")) label->installEventFilter(&text);
            }
            std::set<std::string> fixes;
            runFor(3, view->monitor(), fixes);  // the rate found, the first fixes shown
            if (round == 0 && !picture.empty()) window.grab().save(QString::fromStdString(picture.string()));
            for (const bool shown : {true, false}) {
                window.setVisible(shown);
                runFor(1, view->monitor(), fixes);
                fixes.clear();
                plot.reset();
                text.reset();
                all.reset();
                const double cpu = cpuSeconds();
                runFor(seconds, view->monitor(), fixes);
                phases.push_back({shown ? "GPS screen shown" : "GPS screen hidden", seconds, cpuSeconds() - cpu,
                                  static_cast<int>(fixes.size()), plot.count, text.count, all.passes});
                print(phases.back());
            }
            QCoro::Task<void> closing = view->close();
            while (view->monitor().readerActive()) runFor(0.05, view->monitor(), fixes);
            runFor(0.2, view->monitor(), fixes);
        }
        {
            GpsMonitor monitor(clock);
            monitor.start("COM5", kBaud, settings.GpsUereMeters);
            std::set<std::string> fixes;
            runFor(3, monitor, fixes);
            fixes.clear();
            const double cpu = cpuSeconds();
            runFor(seconds, monitor, fixes);
            phases.push_back(
                {"GPS monitor alone", seconds, cpuSeconds() - cpu, static_cast<int>(fixes.size()), -1, -1, -1});
            print(phases.back());
            monitor.stop();
        }
    }
    // The median of each measure over the rounds.
    std::cout << "median of " << rounds << " rounds:" << std::endl;
    for (const char* name :
         {"bench alone (no monitor)", "GPS screen shown", "GPS screen hidden", "GPS monitor alone"}) {
        std::vector<Phase> runs;
        for (const Phase& p : phases) {
            if (p.name == name) runs.push_back(p);
        }
        std::sort(runs.begin(), runs.end(), [](const Phase& a, const Phase& b) { return a.cpu < b.cpu; });
        print(runs[runs.size() / 2]);
    }
    ::kill(receiver, SIGKILL);
    ::waitpid(receiver, nullptr, 0);
    return 0;
}

}  // namespace
}  // namespace pole::bench

int main(int argc, char** argv) {
    try {
        return pole::bench::run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
}
