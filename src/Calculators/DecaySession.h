#pragma once

#include "Calculators/CalculatorResult.h"
#include "Calculators/DecayInput.h"
#include "Calculators/DecayReference.h"

#include <functional>
#include <string>
#include <vector>

namespace pole::ui {

// The page the circumference calculator shows.
enum class CalculatorState : int {
    Summary = 0,
    Types = 1,
    Editor = 2,
    Values = 3,
    Keypad = 4,
    Closed = 5,
};

// What the calculator dialog knows between two button presses: the accepted
// areas, the area being edited and the page shown. Every action checks that
// the session is on its page and does nothing otherwise; a refused action
// leaves its sentence in message and changes nothing else, a successful one
// clears message (commit excepted).
struct DecaySession {
    decay::DecayReferenceSet references;
    // The accepted areas; original never changes, tableOneE stays false.
    decay::Input input;
    // The area being edited.
    decay::Area current;
    CalculatorState state = CalculatorState::Summary;
    // current is a draft of draftKind begun on the kind page (only while hasDraft).
    decay::Kind draftKind = decay::Kind::ShellRot;
    bool hasDraft = false;
    // 0 first, 1 second dimension of current, on the values and keypad pages.
    int editedDimension = 0;
    // The keypad's text: digits and at most one '.'.
    std::string entry;
    // The line shown above the page.
    std::string message;

    // Summary page.
    void addArea();
    // Hands a plan of the accepted areas to the callback; true when it saved
    // them. A refusal, a false answer or a failure becomes the message.
    bool commit(const std::function<bool(const DecayPlan&)>& onCommit);
    // Kind page.
    void chooseKind(decay::Kind kind);
    // Editor page.
    void chooseCoverage(int coverage);
    void chooseSide(char side);
    void editDimension(int index);
    void acceptArea();
    // Values page.
    void chooseValue(int value);
    // Keypad page.
    void keyInput(char key);
    void clearEntry();
    void acceptEntry();
    // BACK on any page but the summary.
    void goBack();
    // The dialog's "Dismiss": forgets the areas and closes.
    void dismiss();

    // What the pages show.
    // The summary's Eff Circ: the capped effective of the accepted areas, or
    // the original circumference while there is none.
    int shownEffective() const;
    bool mayAddArea() const;
    bool mayCommit() const;
    // Whether the kind page offers a kind.
    bool kindOffered(decay::Kind kind) const;
    // The editor's rows for current.
    bool showsCoverage() const;
    bool showsSide() const;
    int dimensionCount() const;
    // A dimension button's caption: its name, and its value once it has one.
    std::string dimensionCaption(int index) const;
    // The table values offered for the edited dimension.
    std::vector<int> valueChoices() const;
};

// A session on the summary page without areas. Throws std::invalid_argument
// "Original circumference must be 14 to 120 whole inches." outside 14 to 120.
DecaySession initDecaySession(int original, decay::DecayReferenceSet references);

// "SHELL ROT", "EXT DP", "ENCL DP", "HEART ROT".
std::string decayKindCaption(decay::Kind kind);
// The name of a dimension of a kind ("DEPTH", "WIDTH", "DIAMETER", "SHELL
// THICK"); "" for a dimension the kind does not have.
std::string decayDimensionName(decay::Kind kind, int index);
// A table value as its button reads: tenths as inches, and for a heart rot's
// thin shells "1 or less (DANGER)" and "1.5 (REJECT)".
std::string decayValueCaption(decay::Kind kind, int value);

}  // namespace pole::ui
