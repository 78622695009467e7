/*
 * Plays a user's way through the decay calculator without any screen. A session starts on Summary;
 * addArea leads to Types, chooseKind to Editor, and editDimension to Keypad for a shell rot or to
 * Values for the kinds that choose from the table. A taken value returns to Editor, acceptArea
 * moves the draft into input.areas and goes back to Summary, and commit hands the finished plan to
 * a callback. Refusals are reported through the session's message. Some tests set state or input
 * directly to reach a situation quickly or to get past the pages. The last test covers loading the
 * table from disk.
 */
#include "Calculators/DecaySession.h"

#include "support/Messages.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pole::ui {
namespace {

using decay::Area;
using decay::Kind;

// The invented table of tests/Calculators/fixtures, for poles of 40 inches.
const decay::DecayReferenceSet& fixture() {
    // Loaded once, on first use, and shared by the tests. As a local static it is read while a
    // test runs; as a global, an exception from the loader would end the program before GoogleTest
    // could report it.
    static const decay::DecayReferenceSet set =
        decay::loadDecayReference(test::testDataPath("Calculators/fixtures/decay-v1.csv"));
    return set;
}

DecaySession sessionOf40() { return initDecaySession(40, fixture()); }

// A session on the editor of a fresh area of that kind.
DecaySession editing(Kind kind) {
    // Goes through the real actions instead of setting the state, so the draft is the one
    // chooseKind prepares for this kind.
    DecaySession session = sessionOf40();
    session.addArea();
    session.chooseKind(kind);
    return session;
}

std::string effectiveText(const DecaySession& session) { return std::to_string(session.shownEffective()); }

TEST(DecaySession, OpensOnAnEmptySummaryForOriginalsFrom14To120) {
    // 14 and 120 are the ends of the accepted range; 13 and 121 in the loop below are the nearest
    // values outside it.
    for (const int original : {14, 40, 120}) {
        const DecaySession session = initDecaySession(original, fixture());
        EXPECT_EQ(session.state, CalculatorState::Summary);
        EXPECT_EQ(session.input.original, original);
        EXPECT_FALSE(session.input.tableOneE);
        EXPECT_TRUE(session.input.areas.empty());
        EXPECT_EQ(session.current, (Area{Kind::ShellRot, 0, 0, 4, 'N'}));
        EXPECT_EQ(session.message, "");
        EXPECT_EQ(session.shownEffective(), original) << "Eff Circ before any area";
        EXPECT_TRUE(session.mayAddArea());
        EXPECT_FALSE(session.mayCommit());
    }
    for (const int original : {13, 121, 0, -40}) {
        EXPECT_EQ(test::messageOf([&] { initDecaySession(original, fixture()); }),
                  "Original circumference must be 14 to 120 whole inches.")
            << original;
    }
}

TEST(DecaySession, AHeartRotWithAThinShellIsAcceptedAndCommittedAsAReject) {
    DecaySession session = editing(Kind::HeartRot);
    EXPECT_FALSE(session.showsCoverage());
    EXPECT_FALSE(session.showsSide());
    EXPECT_EQ(session.dimensionCount(), 1);
    EXPECT_EQ(session.dimensionCaption(0), "SHELL THICK");

    session.editDimension(0);
    ASSERT_EQ(session.state, CalculatorState::Values);
    // The offer includes 15, although such a thin shell leads to a REJECT: a rejected pole is a
    // result worth recording, so neither acceptArea nor commit may refuse it.
    EXPECT_EQ(session.valueChoices(), (std::vector<int>{10, 15, 20, 30}));
    session.chooseValue(15);
    ASSERT_EQ(session.state, CalculatorState::Editor);
    EXPECT_EQ(session.dimensionCaption(0), "SHELL THICK 1.5");
    session.acceptArea();
    ASSERT_EQ(session.state, CalculatorState::Summary) << session.message;
    EXPECT_EQ(session.input.areas, (std::vector<Area>{{Kind::HeartRot, 15, 0, 4, 'N'}}));
    EXPECT_EQ(effectiveText(session), "26");
    EXPECT_TRUE(session.mayCommit());
    // Heart rot can be accepted once per session, so the kind is no longer offered afterwards.
    EXPECT_FALSE(session.kindOffered(Kind::HeartRot));

    std::vector<DecayPlan> handed;
    EXPECT_TRUE(session.commit([&](const DecayPlan& plan) {
        handed.push_back(plan);
        return true;
    }));
    // Checked with ASSERT because the lines below read handed[0], which would be out of bounds if
    // the callback had not been called.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].input, session.input);
    EXPECT_TRUE(handed[0].writeDiagram);
    EXPECT_EQ(handed[0].evaluation.disposition, "REJECT");
    EXPECT_EQ(handed[0].evaluation.cappedEffective, 26);
    // The plan carries the version of the table it was evaluated with, so a stored result can be
    // traced to its reference data.
    EXPECT_EQ(handed[0].evaluation.referenceVersion, fixture().version);
    // The committed input stays with the session, on its summary.
    EXPECT_EQ(session.state, CalculatorState::Summary);
    EXPECT_EQ(session.input.areas.size(), 1u);
}

TEST(DecaySession, CommitReportsEveryOutcomeOfTheCallback) {
    struct Case {
        const char* label;
        bool withArea;
        std::function<bool(const DecayPlan&)> callback;
        bool committed;
        std::string message;
        int calls;
    };
    // Declared before the cases because their lambdas capture it by reference. Each lambda adds
    // one and then, through the comma operator, returns its own result; the loop sets the counter
    // back to 0 for each case.
    int calls = 0;
    const std::vector<Case> cases{
        {"nothing accepted", false, [&](const DecayPlan&) { return ++calls, true; }, false,
         "Add and accept an area before committing.", 0},
        {"saved", true, [&](const DecayPlan&) { return ++calls, true; }, true, "left from before", 1},
        {"not saved", true, [&](const DecayPlan&) { return ++calls, false; }, false,
         "Unable to save. Existing record retained; see application status.", 1},
        {"failed", true,
         [&](const DecayPlan&) -> bool {
             // The bool return type has to be spelled out for this lambda. Its body only throws,
             // so the deduced type would be void, which a std::function returning bool does not
             // accept.
             ++calls;
             throw std::runtime_error("Disk full.");
         },
         false, "Unable to save: Disk full.", 1},
        {"no callback", true, {}, false, "Unable to save. Existing record retained; see application status.", 0},
    };
    // A successful commit leaves the message as it was, which is why "left from before" is
    // expected there. An empty callback is reported like a failed save, whereas calling an empty
    // std::function would throw std::bad_function_call. Whatever the outcome, the session stays on
    // Summary with its areas, so the user can try again.
    for (const Case& c : cases) {
        calls = 0;
        DecaySession session = sessionOf40();
        // Placed in the input directly, since only commit is under test; the pages are not needed
        // to give it an area.
        if (c.withArea) session.input.areas.push_back({Kind::HeartRot, 20, 0, 4, 'N'});
        session.message = "left from before";
        EXPECT_EQ(session.commit(c.callback), c.committed) << c.label;
        EXPECT_EQ(session.message, c.message) << c.label;
        EXPECT_EQ(calls, c.calls) << c.label;
        EXPECT_EQ(session.state, CalculatorState::Summary) << c.label;
        EXPECT_EQ(session.input.areas.size(), c.withArea ? 1u : 0u) << c.label;
    }
}

TEST(DecaySession, TheKeypadKeepsADecimalOfFiveCharactersWithOneDigitAfterThePoint) {
    struct Case {
        std::string keys;
        std::string entry;
        std::string acceptMessage;  // empty: ACCEPT takes the value
    };
    const std::string kNotPositive = "Enter a positive value with at most one decimal.";
    // Keys that do not fit are ignored one by one, and the rest still count: "2x5" becomes 25 and
    // "1..5" becomes 1.5. A leading point gets a zero in front, and a point is refused as the
    // fifth character, where no digit could follow it. The depth limit comes from the radius of a
    // 40-inch pole, about 6.37 inches, so 6.3 passes and 6.4 does not. 1234 already fails the
    // check of the number itself and gets that message.
    const std::vector<Case> cases{
        {".", "0.", kNotPositive},
        {"1234.", "1234", kNotPositive},
        {"12.55", "12.5", "Shell loss reaches the pole center; use manual review."},
        {"123456", "12345", kNotPositive},
        {"0", "0", kNotPositive},
        {"0.0", "0.0", kNotPositive},
        {"1..5", "1.5", ""},
        {"2x5", "25", "Shell loss reaches the pole center; use manual review."},
        {".5", "0.5", ""},
        {"6.3", "6.3", ""},
        {"6.4", "6.4", "Shell loss reaches the pole center; use manual review."},
    };
    for (const Case& c : cases) {
        DecaySession session = editing(Kind::ShellRot);
        session.editDimension(0);
        ASSERT_EQ(session.state, CalculatorState::Keypad);
        EXPECT_EQ(session.entry, "");
        for (const char key : c.keys) session.keyInput(key);
        EXPECT_EQ(session.entry, c.entry) << c.keys;
        session.acceptEntry();
        EXPECT_EQ(session.message, c.acceptMessage) << c.keys;
        if (c.acceptMessage.empty()) {
            EXPECT_EQ(session.state, CalculatorState::Editor) << c.keys;
            // Formatting the stored tenths must give back what was typed: ".5" is shown as 0.5,
            // stored as 5 and written as 0.5 again.
            EXPECT_EQ(decay::formatTenths(session.current.first), c.entry) << c.keys;
        } else {
            EXPECT_EQ(session.state, CalculatorState::Keypad) << c.keys;
            // A refused entry must not reach the draft, so the depth is still the 0 of a fresh
            // area.
            EXPECT_EQ(session.current.first, 0) << c.keys;
        }
    }

    // A refused key leaves an earlier message; an accepted one or Clear removes it.
    DecaySession session = editing(Kind::ShellRot);
    session.editDimension(0);
    session.acceptEntry();
    ASSERT_EQ(session.message, kNotPositive);
    session.keyInput('x');
    EXPECT_EQ(session.message, kNotPositive);
    session.keyInput('2');
    EXPECT_EQ(session.message, "");
    session.acceptEntry();
    ASSERT_EQ(session.state, CalculatorState::Editor);
    // Editing the depth again starts from its value; BACK empties the entry.
    session.editDimension(0);
    // Whole inches come back without a decimal, which leaves room to type on: the point and the 5
    // that follow turn 2 into 2.5.
    EXPECT_EQ(session.entry, "2");
    session.keyInput('.');
    session.keyInput('5');
    session.acceptEntry();
    session.editDimension(0);
    EXPECT_EQ(session.entry, "2.5");
    session.clearEntry();
    EXPECT_EQ(session.entry, "");
    // Leaving the keypad by BACK drops the emptied entry without storing it, so the depth keeps
    // the 25 tenths accepted before.
    session.goBack();
    EXPECT_EQ(session.state, CalculatorState::Editor);
    EXPECT_EQ(session.current.first, 25);
}

TEST(DecaySession, TheEditorAsksWhatEachKindNeeds) {
    DecaySession shell = editing(Kind::ShellRot);
    EXPECT_TRUE(shell.showsCoverage());
    EXPECT_EQ(shell.current.coverage, 4);
    EXPECT_FALSE(shell.showsSide()) << "a full ring has no side";
    EXPECT_EQ(shell.dimensionCount(), 1);
    EXPECT_EQ(shell.dimensionCaption(0), "DEPTH");
    shell.chooseCoverage(2);
    EXPECT_TRUE(shell.showsSide());
    EXPECT_EQ(shell.current.side, 'N');
    shell.chooseSide('E');
    shell.chooseCoverage(4);
    EXPECT_EQ(shell.current.side, 'E') << "the side stays while hidden";
    // Coverage counts quarters of the circumference, so only 1, 2 and 4 are taken; sides must be
    // one of the capitals N, S, E and W. The comparison after these loops covers the whole draft,
    // so a refused value that changed another field would show too.
    for (const int refused : {0, 3, 5}) shell.chooseCoverage(refused);
    for (const char refused : {'n', 'X', '\0'}) shell.chooseSide(refused);
    EXPECT_EQ(shell.current, (Area{Kind::ShellRot, 0, 0, 4, 'E'}));
    shell.editDimension(1);
    EXPECT_EQ(shell.state, CalculatorState::Editor) << "a shell rot has one dimension";

    DecaySession heart = editing(Kind::HeartRot);
    // Controls that the editor hides for a kind must do nothing when called anyway: a heart rot
    // keeps coverage 4 and side N.
    heart.chooseSide('S');
    heart.chooseCoverage(2);
    EXPECT_EQ(heart.current, (Area{Kind::HeartRot, 0, 0, 4, 'N'}));
    EXPECT_EQ(decayValueCaption(Kind::HeartRot, 10), "1 or less (DANGER)");
    EXPECT_EQ(decayValueCaption(Kind::HeartRot, 15), "1.5 (REJECT)");
    EXPECT_EQ(decayValueCaption(Kind::HeartRot, 20), "2");
    // The warning words belong to heart rot alone; the same 15 tenths are a plain 1.5 for an
    // enclosed pocket.
    EXPECT_EQ(decayValueCaption(Kind::EnclosedPocket, 15), "1.5");

    DecaySession pocket = editing(Kind::EnclosedPocket);
    EXPECT_FALSE(pocket.showsCoverage());
    EXPECT_TRUE(pocket.showsSide());
    EXPECT_EQ(pocket.dimensionCount(), 2);
    EXPECT_EQ(pocket.dimensionCaption(0), "DIAMETER");
    EXPECT_EQ(pocket.dimensionCaption(1), "SHELL THICK");
    pocket.editDimension(0);
    EXPECT_EQ(pocket.valueChoices(), (std::vector<int>{30}));
    pocket.chooseValue(30);
    EXPECT_EQ(pocket.dimensionCaption(0), "DIAMETER 3");
    pocket.editDimension(1);
    EXPECT_EQ(pocket.state, CalculatorState::Values);
    // The shells on offer depend on the diameter of 3 inches chosen just before.
    EXPECT_EQ(pocket.valueChoices(), (std::vector<int>{10, 20}));
    // 25 is not among the offered values, so it is refused with a message and the page stays open;
    // the valid 20 after it is then taken.
    pocket.chooseValue(25);
    EXPECT_EQ(pocket.message, "Select a value available for this circumference.");
    EXPECT_EQ(pocket.state, CalculatorState::Values);
    pocket.chooseValue(20);
    pocket.acceptArea();
    EXPECT_EQ(pocket.state, CalculatorState::Summary) << pocket.message;
    EXPECT_EQ(pocket.input.areas, (std::vector<Area>{{Kind::EnclosedPocket, 30, 20, 4, 'N'}}));
}

TEST(DecaySession, AcceptRefusesAreasItCannotEvaluate) {
    struct Case {
        const char* label;
        Area area;
        std::string message;
    };
    // The cases fail at three successive points: a missing dimension, a pair of dimensions without
    // a table cell, and an area with valid entries for which no effective circumference can be
    // calculated. Each has its own message.
    const std::vector<Case> cases{
        {"no depth", {Kind::ShellRot, 0, 0, 2, 'N'}, "Enter positive dimensions, in tenths of an inch."},
        {"no table cell",
         {Kind::ExteriorPocket, 50, 10, 4, 'W'},
         "Select dimensions available for this circumference."},
        {"no table value for a deep quarter rot",
         {Kind::ShellRot, 29, 0, 1, 'S'},
         "Cannot calculate Eff Circ for these entries. Check dimensions or use manual entry."},
    };
    for (const Case& c : cases) {
        DecaySession session = editing(c.area.kind);
        // Overwrites the draft past the editor, because acceptArea has to check the area itself
        // and may not rely on what the pages offer. After a refusal the draft must be unchanged,
        // so the user can correct it.
        session.current = c.area;
        session.acceptArea();
        EXPECT_EQ(session.message, c.message) << c.label;
        EXPECT_EQ(session.state, CalculatorState::Editor) << c.label;
        EXPECT_EQ(session.current, c.area) << c.label;
        EXPECT_TRUE(session.input.areas.empty()) << c.label;
    }

    // A kind accepted once is refused again even when the pages are bypassed.
    DecaySession session = sessionOf40();
    session.input.areas.push_back({Kind::ExteriorPocket, 30, 10, 4, 'E'});
    session.addArea();
    EXPECT_FALSE(session.kindOffered(Kind::ExteriorPocket));
    EXPECT_TRUE(session.kindOffered(Kind::ShellRot));
    session.chooseKind(Kind::ExteriorPocket);
    EXPECT_EQ(session.message, "This decay type has already been accepted.");
    EXPECT_EQ(session.state, CalculatorState::Types);
    // 7 is none of the four kinds and must not open the editor.
    session.chooseKind(static_cast<Kind>(7));
    EXPECT_EQ(session.state, CalculatorState::Types);
    session.state = CalculatorState::Editor;
    // Differs from the accepted pocket in its depth, 20 against 10, which shows that the refusal
    // goes by kind and not by equal areas.
    session.current = {Kind::ExteriorPocket, 30, 20, 4, 'E'};
    session.acceptArea();
    EXPECT_EQ(session.message, "This decay type has already been accepted or the session is full.");
    EXPECT_EQ(session.input.areas.size(), 1u);
}

TEST(DecaySession, ThirtyTwoAreasFillTheSession) {
    DecaySession session = sessionOf40();
    // Starts one short of the limit so that the last area can go through the real pages. Shell rot
    // is used because it may be accepted repeatedly, unlike the pockets and heart rot.
    session.input.areas.assign(31, Area{Kind::ShellRot, 10, 0, 1, 'N'});
    EXPECT_TRUE(session.mayAddArea());
    session.addArea();
    session.chooseKind(Kind::ShellRot);
    session.chooseCoverage(1);
    session.current.first = 10;
    session.acceptArea();
    ASSERT_EQ(session.input.areas.size(), 32u) << session.message;
    EXPECT_FALSE(session.mayAddArea());
    // A full session offers no kind at all, not even those it does not contain yet.
    for (const Kind kind : {Kind::ShellRot, Kind::ExteriorPocket, Kind::EnclosedPocket, Kind::HeartRot}) {
        EXPECT_FALSE(session.kindOffered(kind));
    }
    session.addArea();
    EXPECT_EQ(session.message, "Maximum 32 areas.");
    EXPECT_EQ(session.state, CalculatorState::Summary);
}

TEST(DecaySession, BackKeepsTheDraftOnlyForItsOwnKind) {
    DecaySession session = editing(Kind::ShellRot);
    session.chooseCoverage(2);
    session.chooseSide('W');
    session.current.first = 15;
    // The first BACK leads only to the choice of kind and keeps the draft, so a user who picks the
    // same kind again finds the entries as they were.
    session.goBack();
    EXPECT_EQ(session.state, CalculatorState::Types);
    session.chooseKind(Kind::ShellRot);
    EXPECT_EQ(session.current, (Area{Kind::ShellRot, 15, 0, 2, 'W'})) << "the same kind resumes the draft";

    session.goBack();
    session.chooseKind(Kind::EnclosedPocket);
    EXPECT_EQ(session.current, (Area{Kind::EnclosedPocket, 0, 0, 4, 'N'})) << "another kind starts afresh";
    // The detour through the enclosed pocket has replaced the single draft, so returning to shell
    // rot starts with an empty one.
    session.goBack();
    session.chooseKind(Kind::ShellRot);
    EXPECT_EQ(session.current, (Area{Kind::ShellRot, 0, 0, 4, 'N'})) << "the draft went with the kind";

    session.chooseCoverage(1);
    // Two steps back, from the editor to the types and from there to the summary; the second one
    // discards the draft.
    session.goBack();
    session.goBack();
    EXPECT_EQ(session.state, CalculatorState::Summary);
    session.addArea();
    session.chooseKind(Kind::ShellRot);
    EXPECT_EQ(session.current, (Area{Kind::ShellRot, 0, 0, 4, 'N'})) << "BACK to the summary drops the draft";

    session.message = "old";
    session.editDimension(0);
    EXPECT_EQ(session.message, "");
    session.message = "old";
    session.goBack();
    EXPECT_EQ(session.message, "") << "BACK clears the message";
}

TEST(DecaySession, ActionsOfAnotherPageChangeNothing) {
    // The arguments differ from the draft set in the loop below, such as coverage 2 against 1 and
    // side S against E, so an action that wrongly took effect would be seen. goBack is not listed
    // because it works on several pages.
    const std::vector<std::pair<const char*, std::function<void(DecaySession&)>>> actions{
        {"addArea", [](DecaySession& s) { s.addArea(); }},
        {"chooseKind", [](DecaySession& s) { s.chooseKind(Kind::HeartRot); }},
        {"chooseCoverage", [](DecaySession& s) { s.chooseCoverage(2); }},
        {"chooseSide", [](DecaySession& s) { s.chooseSide('S'); }},
        {"editDimension", [](DecaySession& s) { s.editDimension(0); }},
        {"acceptArea", [](DecaySession& s) { s.acceptArea(); }},
        {"chooseValue", [](DecaySession& s) { s.chooseValue(20); }},
        {"keyInput", [](DecaySession& s) { s.keyInput('3'); }},
        {"clearEntry", [](DecaySession& s) { s.clearEntry(); }},
        {"acceptEntry", [](DecaySession& s) { s.acceptEntry(); }},
    };
    // Each page with the actions that belong to it.
    const std::vector<std::pair<CalculatorState, std::vector<std::string>>> pages{
        {CalculatorState::Summary, {"addArea"}},
        {CalculatorState::Types, {"chooseKind"}},
        {CalculatorState::Editor, {"chooseCoverage", "chooseSide", "editDimension", "acceptArea"}},
        {CalculatorState::Values, {"chooseValue"}},
        {CalculatorState::Keypad, {"keyInput", "clearEntry", "acceptEntry"}},
        {CalculatorState::Closed, {}},
    };
    // Pairs each page with the actions that do not belong to it and expects them to be ignored
    // silently. A call that arrives late, after the page has changed, must neither alter the draft
    // nor replace the message.
    for (const auto& [state, own] : pages) {
        for (const auto& [name, action] : actions) {
            if (std::find(own.begin(), own.end(), name) != own.end()) continue;
            // A new session for each pair keeps the effect of one action from hiding or causing
            // the failure of the next.
            DecaySession session = sessionOf40();
            session.state = state;
            session.current = {Kind::ShellRot, 12, 0, 1, 'E'};
            session.entry = "1.2";
            session.message = "kept";
            action(session);
            EXPECT_EQ(session.state, state) << name;
            EXPECT_EQ(session.current, (Area{Kind::ShellRot, 12, 0, 1, 'E'})) << name;
            EXPECT_EQ(session.entry, "1.2") << name;
            EXPECT_EQ(session.message, "kept") << name;
            EXPECT_TRUE(session.input.areas.empty()) << name;
        }
    }
}

// Fills the fields by hand so that each has something to lose. The original circumference is the
// exception and survives, while the draft returns to the same defaults that a new session starts
// with.
TEST(DecaySession, DismissForgetsEverything) {
    DecaySession session = editing(Kind::ShellRot);
    session.input.areas.push_back({Kind::HeartRot, 20, 0, 4, 'N'});
    session.current.first = 12;
    session.entry = "1.2";
    session.message = "something";
    session.dismiss();
    EXPECT_EQ(session.state, CalculatorState::Closed);
    EXPECT_TRUE(session.input.areas.empty());
    EXPECT_EQ(session.input.original, 40);
    EXPECT_EQ(session.current, (Area{Kind::ShellRot, 0, 0, 4, 'N'}));
    EXPECT_FALSE(session.hasDraft);
    EXPECT_EQ(session.entry, "");
    EXPECT_EQ(session.message, "");
}

TEST(DecayReferenceLoading, ReadsCrLfAsLfAndAnUnreadableFileAsNoTable) {
    // Declared first and therefore destroyed last, after the watchdog that is given a path inside
    // it.
    test::TempDir folder;
    const std::string lf = "table,low,high,a,b,value\nT3,40,40,2,0,4.1\n";
    std::string crlf = "table,low,high,a,b,value\r\nT3,40,40,2,0,4.1\r\n";
    test::writeFile(folder / "lf.csv", lf);
    test::writeFile(folder / "crlf.csv", crlf);
    const decay::DecayReferenceSet fromLf = decay::loadDecayReference(folder / "lf.csv");
    const decay::DecayReferenceSet fromCrLf = decay::loadDecayReference(folder / "crlf.csv");
    // The same table saved with either line end must have one version, or plans made with equal
    // data would seem to come from different tables.
    EXPECT_EQ(fromLf.version, fromCrLf.version);
    ASSERT_EQ(fromCrLf.cells.size(), 1u);
    EXPECT_EQ(fromCrLf.cells[0].value, 41);

    std::filesystem::create_directory(folder / "folder.csv");
    // A FIFO is not waited on.
    test::makeFifo(folder / "pipe.csv");
    // Opening a FIFO for reading normally blocks until a writer opens it, so a loader that waited
    // would hang the test run. The watchdog is set up before the loop and asked afterwards whether
    // it had to step in.
    test::Watchdog watchdog(test::feedFifos({folder / "pipe.csv"}));
    for (const char* name : {"missing.csv", "folder.csv", "pipe.csv"}) {
        EXPECT_EQ(test::messageOf([&] { decay::loadDecayReference(folder / name); }),
                  "Decay reference data unavailable.")
            << name;
    }
    EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
    // A file that can be read but has a wrong header keeps the parser's own message and is not
    // reported as unavailable; here the value column is missing.
    test::writeFile(folder / "bad.csv", "table,low,high,a,b\r\n");
    EXPECT_EQ(test::messageOf([&] { decay::loadDecayReference(folder / "bad.csv"); }),
              "Invalid decay reference header.");
}

}  // namespace
}  // namespace pole::ui
