#include "StartupProbe.h"

#include "Process.h"

#include "App/Startup.h"

#include <QCoreApplication>
#include <QTimer>

#include <time.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace pole::bench {

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Runs inside the program's QApplication constructor: the zero timer fires
// only once the launch has finished and the event loop runs.
void whenShown() {
    QTimer::singleShot(0, [] {
        QCoreApplication::processEvents();  // what the launch posted: show, layout, paint
        std::printf("shown %lld\n", monotonicNanoseconds());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

}  // namespace

int runStartupProbe(int argc, char** argv) {
    if (argc != 3) return 2;
    static char program[] = "orlantic";
    static char option[] = "--data-dir";
    char* arguments[] = {program, option, argv[2], nullptr};
    qAddPreRoutine(whenShown);
    return startApplication(3, arguments);
}

double timeStartup(const std::string& runner, const std::filesystem::path& folder) {
    const long long start = monotonicNanoseconds();
    const std::string output = runProgram({runner, "--startup-probe", folder.string()}, true);
    const auto at = output.rfind("shown ");
    if (at == std::string::npos) throw std::runtime_error("The program did not reach its window: " + output);
    const long long shown = std::stoll(output.substr(at + 6));
    return static_cast<double>(shown - start) / 1e9;
}

}  // namespace pole::bench
