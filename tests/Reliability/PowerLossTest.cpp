// The power goes while a day's work is saved (Workload.h), not only the
// process: what was not yet forced to disk is lost or torn (PowerLoss.h), the
// SQLite files' writes as well as the program's own. After each loss the
// data folder a restart finds is checked (DataFolderCheck.h): every save the
// user was told of is there, whole. And each flush the work asks for is
// needed: with any one of them missing, some moment of a power loss loses or
// breaks what the user was told was saved.
//
// ORLANTIC_POWER_LOSS_ROUNDS (default 6) sets the losses of the first test;
// ORLANTIC_POWER_LOSS_FLUSHES=all has the second drop every flush instead of
// a sample (scripts/power-loss.sh runs both long).
#include "Configuration/DeviceSettings.h"
#include "Platform/AppFolders.h"
#include "Records/DataFolderStart.h"

#include "DataFolderCheck.h"
#include "Workload.h"
#include "support/PowerLoss.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace pole {
namespace {

std::size_t fromEnvironment(const char* name, std::size_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::stoul(value) : fallback;
}

// A device's folders: the data folder with settings.xml, the assets and the
// configuration set each commit installs.
class Device {
public:
    Device() {
        fs::create_directories(assets());
        fs::copy(set(), assets(), fs::copy_options::recursive);
        DeviceSettings start;
        start.Inspector = "Inspector start";
        saveSettings(start, data() / "settings.xml");
        fs::create_directories(data() / "media");
        fs::create_directories(data() / "backups");
        fs::create_directories(dir_ / "runtime");
        prepareDataFolders(assets(), data());
    }
    ~Device() { prepareDataFolders({}, {}); }

    fs::path data() const { return dir_ / "data"; }
    fs::path assets() const { return dir_ / "assets"; }
    static fs::path set() { return test::testDataPath("Configuration/fixtures/set"); }
    test::WorkFolders folders() const { return {data(), assets(), set()}; }

    // Runs the work until the power goes; the lines it reported go into
    // `reported`. The power goes at the end if it has not gone before.
    void work(test::PowerLoss& power, long firstNumber, unsigned seed, int operations, test::Reported& reported) {
        try {
            test::runWorkload(folders(), firstNumber, seed, operations, [&](const std::string& line) {
                reported.apply(line);
                power.mark();
            });
        } catch (const std::exception& error) {
            if (!power.isCut()) ADD_FAILURE() << "the work failed with the power on: " << error.what();
        }
        power.cutNow();
    }

    // What the restart finds wrong: the checks of the data folder, and
    // entries that are neither data nor temporary files of the program.
    std::vector<std::string> problemsAfterRestart(test::PowerLoss& power, const test::Reported& reported) const {
        power.restart();
        std::vector<std::string> problems = test::dataFolderProblems(data(), reported);
        test::temporaryFiles(data(), problems);
        if (!power.fault().empty()) problems.push_back(power.fault());
        return problems;
    }

private:
    test::TempDir dir_;
    test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "runtime").c_str()};
};

// A day's work with one of each kind of save (seed and length chosen so),
// for the tests that repeat it on a fresh device.
constexpr unsigned kWorkSeed = 5;
constexpr int kWorkOperations = 12;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// Losses at random moments from one seed: ten on one device, then a new one,
// so that the work stays of a size.
void lossesAtRandomMoments(unsigned seed, std::size_t rounds) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (ORLANTIC_POWER_LOSS_SEED=" + std::to_string(seed) +
                 " repeats it)");
    std::mt19937 random(seed);
    constexpr std::size_t kRoundsPerDevice = 10;
    int operations = 0;
    for (std::size_t first = 0; first < rounds && !testing::Test::HasFailure(); first += kRoundsPerDevice) {
        Device device;
        test::Reported reported;
        std::size_t calls = 200;  // a first guess at the writer calls of one round
        for (std::size_t round = first;
             round < std::min(rounds, first + kRoundsPerDevice) && !testing::Test::HasFailure(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            // A start after the loss: it removes what interrupted work left.
            removeStaleTemporaryFiles(device.data());
            const auto loss = random() % 3 == 0 ? test::PowerLoss::Loss::Everything : test::PowerLoss::Loss::Some;
            test::PowerLoss power(device.data(), static_cast<unsigned>(random()), loss);
            // Any call of the writer, or the moment the user is told of a save.
            if (random() % 3 == 0)
                power.cutAtMark(1 + random() % 8);
            else
                power.cutAtCall(1 + random() % calls);
            device.work(power, 1000 * static_cast<long>(round + 1), static_cast<unsigned>(random()), 8, reported);
            calls = std::max<std::size_t>(50, power.calls());
            const std::vector<std::string> problems = device.problemsAfterRestart(power, reported);
            EXPECT_TRUE(problems.empty()) << "after " << power.calls() << " writer calls:" << joined(problems);
        }
        operations += reported.operations;
    }
    EXPECT_GT(operations, 0);
}

// Seeds that once found a save lost stay in the list, so that every run
// tries them; one fresh seed besides, named when it fails.
// ORLANTIC_POWER_LOSS_SEED runs that seed alone.
TEST(PowerLoss, AtRandomMomentsNothingReportedIsLostOrBroken) {
    const std::size_t rounds = fromEnvironment("ORLANTIC_POWER_LOSS_ROUNDS", 6);
    if (std::getenv("ORLANTIC_POWER_LOSS_SEED") != nullptr) {
        lossesAtRandomMoments(static_cast<unsigned>(fromEnvironment("ORLANTIC_POWER_LOSS_SEED", 0)), rounds);
        return;
    }
    // A torn sector shared by a committed frame of the records' log and the next one.
    const unsigned kKnown[] = {2015877085u};
    for (const unsigned seed : kKnown) lossesAtRandomMoments(seed, rounds);
    lossesAtRandomMoments(static_cast<unsigned>(std::random_device{}()), rounds);
}

// A power loss at each moment the user is told that a save is done, with
// every write not forced to disk lost: the plainest loss, tried everywhere.
TEST(PowerLoss, RightAfterEachReportedSaveNothingIsLost) {
    for (std::size_t mark = 1; mark <= static_cast<std::size_t>(kWorkOperations); ++mark) {
        SCOPED_TRACE("the power goes when save " + std::to_string(mark) + " is reported");
        Device device;
        test::Reported reported;
        test::PowerLoss power(device.data(), 1, test::PowerLoss::Loss::Everything);
        power.cutAtMark(mark);
        device.work(power, 1000, kWorkSeed, kWorkOperations, reported);
        const std::vector<std::string> problems = device.problemsAfterRestart(power, reported);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

// The place of a flush in the work, apart from the names that change from run
// to run: "file media/{N}/drawing-a-{GUID}.bmp".
std::string flushSite(const test::PowerLoss::Flush& flush, const fs::path& data) {
    static const std::regex guid(R"(\{[0-9A-F-]{36}\})");
    static const std::regex number("(^|/|P)[0-9]+(?=/|\\.jpg|$)");
    std::string where = flush.target.lexically_relative(data).string();
    where = std::regex_replace(where, guid, "{GUID}");
    where = std::regex_replace(where, number, "$1{N}");
    return (flush.kind == FlushTarget::File ? "file " : "folder ") + where;
}

// SQLite's own flushes (a database file, its journal and its log): they
// come with its synchronous setting, not one by one from the program.
bool isSqlitesFlush(const test::PowerLoss::Flush& flush) {
    const std::string name = flush.target.filename().string();
    return flush.kind == FlushTarget::File &&
           (name.ends_with(".sqlite3") || name.ends_with("-wal") || name.ends_with("-journal"));
}

// Runs the work of the flush test on a fresh device with some flushes missing
// and the power going at the call given (0: when the user is next told of a
// save after the first missing one); whether the restart finds anything wrong.
struct Outcome {
    bool noticed = false;
    std::size_t calls = 0;
};
Outcome workWithout(const std::function<bool(const test::PowerLoss::Flush&)>& missing, std::size_t cutAt,
                    test::PowerLoss::Loss loss, unsigned seed) {
    Device device;
    test::Reported reported;
    test::PowerLoss power(device.data(), seed, loss);
    power.dropFlushes(missing);
    if (cutAt > 0) power.cutAtCall(cutAt);
    device.work(power, 1000, kWorkSeed, kWorkOperations, reported);
    return {!device.problemsAfterRestart(power, reported).empty(), power.calls()};
}

// Whether some power loss shows flush number n missing: the power goes when
// the user is next told of a save, or at a call between the missing flush and
// then (from the latest back; at most `reach` of them), all unflushed writes
// lost or each lost, kept or torn (a few seeds).
bool missingFlushShows(std::size_t number, std::size_t flushCall, std::size_t reach) {
    std::size_t counted = 0;
    const auto thisOne = [&counted, number](const test::PowerLoss::Flush&) { return ++counted == number; };
    Outcome outcome = workWithout(thisOne, 0, test::PowerLoss::Loss::Everything, 1);
    const std::size_t toldAt = outcome.calls;
    for (std::size_t at = toldAt; !outcome.noticed && at > flushCall && toldAt - at < reach; --at) {
        for (unsigned seed = 0; seed < 5 && !outcome.noticed; ++seed) {
            counted = 0;
            outcome = workWithout(thisOne, at,
                                  seed == 0 ? test::PowerLoss::Loss::Everything : test::PowerLoss::Loss::Some, seed);
        }
    }
    return outcome.noticed;
}

TEST(PowerLoss, EveryFlushIsNeeded) {
    // The flushes of the work, in order, and where each is.
    std::vector<test::PowerLoss::Flush> flushes;
    std::vector<std::string> sites;
    {
        Device device;
        test::Reported reported;
        test::PowerLoss power(device.data(), 1, test::PowerLoss::Loss::Everything);
        device.work(power, 1000, kWorkSeed, kWorkOperations, reported);
        flushes = power.flushes();
        for (const auto& flush : flushes) sites.push_back(flushSite(flush, device.data()));
        ASSERT_TRUE(!reported.drawings.empty() && reported.backedUp && !reported.activeSet.empty() &&
                    reported.inspector != "Inspector start")
            << "the work lacks a kind of save";
        const std::vector<std::string> problems = device.problemsAfterRestart(power, reported);
        ASSERT_TRUE(problems.empty()) << "with every flush:" << joined(problems);
    }

    // Without SQLite's flushes of the records' log a save the user was told
    // of is lost: its synchronous setting is needed.
    EXPECT_TRUE(
        workWithout(
            [](const test::PowerLoss::Flush& flush) { return flush.target.filename() == "inspections.sqlite3-wal"; }, 0,
            test::PowerLoss::Loss::Everything, 1)
            .noticed)
        << "the records' log was never flushed, and nothing was lost";

    // The program's own flushes, by the place in the work each is made: a
    // place is needed when leaving out one of its flushes shows. All places
    // and every flush of each, or a few places drawn at random.
    const char* which = std::getenv("ORLANTIC_POWER_LOSS_FLUSHES");
    const bool all = which != nullptr && std::string(which) == "all";
    std::mt19937 random(static_cast<unsigned>(fromEnvironment("ORLANTIC_POWER_LOSS_SEED", std::random_device{}())));
    std::map<std::string, std::vector<std::size_t>> bySite;
    for (std::size_t i = 0; i < flushes.size(); ++i) {
        if (!isSqlitesFlush(flushes[i])) bySite[sites[i]].push_back(i);
    }
    std::vector<std::string> chosen;
    for (const auto& [site, indices] : bySite) chosen.push_back(site);
    std::shuffle(chosen.begin(), chosen.end(), random);
    if (!all) chosen.resize(std::min<std::size_t>(chosen.size(), fromEnvironment("ORLANTIC_POWER_LOSS_PLACES", 3)));
    std::vector<std::string> unnoticed;
    for (const std::string& site : chosen) {
        SCOPED_TRACE(site);
        std::vector<std::size_t> indices = bySite[site];
        std::shuffle(indices.begin(), indices.end(), random);
        bool shown = false;
        for (const std::size_t i : indices) {
            const bool noticed = missingFlushShows(i + 1, flushes[i].call, all ? 100 : 12);
            if (all) std::printf("flush %zu (%s): %s\n", i + 1, site.c_str(), noticed ? "needed" : "not shown needed");
            shown = shown || noticed;
            if (shown && !all) break;
        }
        if (!shown) unnoticed.push_back(site);
    }
    EXPECT_TRUE(unnoticed.empty()) << "no power loss showed a flush missing at:" << joined(unnoticed);
}

}  // namespace
}  // namespace pole
