/*
 * Runs the calculator dialog as a small state machine: Summary leads to Types, Types to Editor,
 * and Editor to Values or Keypad and back. The area being edited lives in current and joins
 * input.areas only through acceptArea, which validates it, looks it up in the reference tables and
 * evaluates the whole list with it before returning to Summary. Page handlers such as chooseValue
 * and keyInput test state first, so a press meant for another page has no effect. What the pages
 * show is worked out from the same fields at each call, so no shown value has to be kept in step.
 */
#include "Calculators/DecaySession.h"

#include "Calculators/DecayEvaluation.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace pole::ui {

using decay::Area;
using decay::Kind;

namespace {

// Held as an int to compare with acceptedCount without mixing signs. The sentence in addArea
// spells the limit out and has to change along with it.
constexpr int kMaximumAreas = static_cast<int>(decay::kMaximumDecayAreas);

// An enum variable can hold a number that has no name, so the underlying value is tested. A kind
// numbered 4 or above is refused until the upper bound is raised.
bool isKnownKind(Kind kind) {
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 0 && value <= 3;
}

bool isPocket(Kind kind) { return kind == Kind::ExteriorPocket || kind == Kind::EnclosedPocket; }

// A dimension of 0 means not chosen yet: captions leave it out and the keypad opens empty.
// Coverage 4 is the full ring, for which the side is stored but not shown.
Area freshArea(Kind kind = Kind::ShellRot) { return Area{kind, 0, 0, 4, 'N'}; }

}  // namespace

// Both ends of the range are accepted: 14 and 120 pass, 13 and 121 throw. The test stands here
// once because later lookups use the stored original as it is.
DecaySession initDecaySession(int original, decay::DecayReferenceSet references) {
    if (original < 14 || original > 120) {
        throw std::invalid_argument("Original circumference must be 14 to 120 whole inches.");
    }
    DecaySession session;
    // The parameter is already this function's own copy, so moving it spares copying the cell list
    // a second time.
    session.references = std::move(references);
    session.input.original = original;
    session.current = freshArea();
    return session;
}

namespace {

int acceptedCount(const DecaySession& session) { return static_cast<int>(session.input.areas.size()); }

bool alreadyAccepted(const DecaySession& session, Kind kind) {
    return std::any_of(session.input.areas.begin(), session.input.areas.end(),
                       [kind](const Area& area) { return area.kind == kind; });
}

// Shell rot may be added again and again; each other kind once.
bool mayTake(const DecaySession& session, Kind kind) {
    // With one heart rot accepted, a second is refused while shell rot is still taken, until the
    // list is full.
    return isKnownKind(kind) && acceptedCount(session) < kMaximumAreas &&
           (kind == Kind::ShellRot || !alreadyAccepted(session, kind));
}

// Returns a reference so that chooseValue can write through it. An index other than 0 means the
// second dimension, so callers must check the index beforehand.
int& dimensionOf(Area& area, int index) { return index == 0 ? area.first : area.second; }

int dimensionValue(const Area& area, int index) { return index == 0 ? area.first : area.second; }

}  // namespace

void DecaySession::addArea() {
    if (state != CalculatorState::Summary) return;
    if (acceptedCount(*this) >= kMaximumAreas) {
        message = "Maximum 32 areas.";
        return;
    }
    current = freshArea();
    hasDraft = false;
    message.clear();
    state = CalculatorState::Types;
}

// Neither page nor areas change here, even after a successful save, so closing the dialog takes a
// separate call.
bool DecaySession::commit(const std::function<bool(const DecayPlan&)>& onCommit) {
    if (!decay::isDecayPlanComplete(input, references)) {
        message = "Add and accept an area before committing.";
        return false;
    }
    // Evaluation and callback share one try block, so an exception from either ends up as the
    // message and the session stays usable.
    try {
        DecayPlan plan;
        plan.input = input;
        plan.evaluation = decay::evaluateDecayPlan(plan.input, references);
        plan.writeDiagram = true;
        // Calling an empty std::function would throw, so it is tested first and counts as a save
        // that did not happen.
        if (onCommit && onCommit(plan)) return true;
        message = "Unable to save. Existing record retained; see application status.";
    } catch (const std::exception& failure) {
        message = std::string("Unable to save: ") + failure.what();
    }
    return false;
}

void DecaySession::chooseKind(Kind kind) {
    if (state != CalculatorState::Types) return;
    if (!mayTake(*this, kind)) {
        message = "This decay type has already been accepted.";
        return;
    }
    // Coming back to the kind just left resumes its draft.
    if (!hasDraft || draftKind != kind) current = freshArea(kind);
    // Set only after the comparison above, which needs the kind of the previous draft. A width
    // entered for an exterior pocket survives BACK and choosing that kind again, but is lost once
    // another kind is chosen.
    draftKind = kind;
    hasDraft = true;
    message.clear();
    state = CalculatorState::Editor;
}

void DecaySession::chooseCoverage(int coverage) {
    if (state != CalculatorState::Editor || current.kind != Kind::ShellRot) return;
    if (coverage != 1 && coverage != 2 && coverage != 4) return;
    // The side is kept even for a full ring, where it is neither shown nor asked.
    current.coverage = coverage;
    message.clear();
}

void DecaySession::chooseSide(char side) {
    if (state != CalculatorState::Editor || current.kind == Kind::HeartRot) return;
    // strchr also finds the terminating null of its string, so a null character has to be excluded
    // before the search.
    if (side == '\0' || std::strchr("NSEW", side) == nullptr) return;
    current.side = side;
    message.clear();
}

void DecaySession::editDimension(int index) {
    if (state != CalculatorState::Editor) return;
    // Index 0 exists for each kind, index 1 only for the two pockets.
    if (index != 0 && !(index == 1 && isPocket(current.kind))) return;
    editedDimension = index;
    entry = decay::formatTenths(dimensionValue(current, index));
    // A dimension not chosen yet would otherwise put a 0 in front of the first digit typed.
    if (entry == "0") entry.clear();
    message.clear();
    // Shell rot depth is typed freely; the other kinds pick from values the tables hold.
    state = current.kind == Kind::ShellRot ? CalculatorState::Keypad : CalculatorState::Values;
}

// The checks run from cheap to costly, and each refusal returns before input or current is
// touched, so the user can correct the draft and try again.
void DecaySession::acceptArea() {
    if (state != CalculatorState::Editor) return;
    if (!mayTake(*this, current.kind)) {
        message = "This decay type has already been accepted or the session is full.";
        return;
    }
    if (std::string problem = decay::validateDecayInput(input.original, current); !problem.empty()) {
        message = std::move(problem);
        return;
    }
    if (!decay::hasDecayReference(input.original, current, references)) {
        message = "Select dimensions available for this circumference.";
        return;
    }
    // The new area is tried on a copy, because the effective circumference depends on all areas
    // together: one that is valid alone can still be refused beside the others.
    decay::Input trial = input;
    trial.areas.push_back(current);
    const decay::DecayEvaluation evaluation = decay::evaluateDecayPlan(trial, references);
    if (!evaluation.inputsValid || !evaluation.allReferenced || !evaluation.cappedEffective) {
        message = "Cannot calculate Eff Circ for these entries. Check dimensions or use manual entry.";
        return;
    }
    input = std::move(trial);
    current = freshArea();
    hasDraft = false;
    message.clear();
    state = CalculatorState::Summary;
}

// The value is in tenths, 45 for 4.5 inches. The choices are computed again rather than taken from
// the page, so only a value the tables offer now can be stored.
void DecaySession::chooseValue(int value) {
    if (state != CalculatorState::Values) return;
    const std::vector<int> choices = valueChoices();
    if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
        message = "Select a value available for this circumference.";
        return;
    }
    dimensionOf(current, editedDimension) = value;
    message.clear();
    state = CalculatorState::Editor;
}

void DecaySession::keyInput(char key) {
    if (state != CalculatorState::Keypad) return;
    const std::size_t dot = entry.find('.');
    if (key == '.') {
        // The point is refused at four characters because a digit must still fit after it within
        // five: "123" can become "123.4", but "1234" cannot take a point.
        if (dot != std::string::npos || entry.size() >= 4) return;
        // A point typed first becomes "0.", so the entry has a digit before it.
        if (entry.empty()) entry = "0";
        entry += '.';
    } else if (key >= '0' && key <= '9') {
        // At most five characters, and one digit after the point.
        if (entry.size() >= 5 || (dot != std::string::npos && dot + 1 < entry.size())) return;
        entry += key;
    } else {
        return;
    }
    message.clear();
}

void DecaySession::clearEntry() {
    if (state != CalculatorState::Keypad) return;
    entry.clear();
    message.clear();
}

void DecaySession::acceptEntry() {
    if (state != CalculatorState::Keypad) return;
    const std::optional<int> value = decay::parseTenths(entry);
    if (!value || *value <= 0) {
        message = "Enter a positive value with at most one decimal.";
        return;
    }
    // Validated on a copy, so a refused depth leaves the former one in current and the typed text
    // on the keypad.
    Area trial = current;
    // The keypad opens only for shell rot, whose single dimension is first, so editedDimension is
    // not consulted.
    trial.first = *value;
    if (std::string problem = decay::validateDecayInput(input.original, trial); !problem.empty()) {
        message = std::move(problem);
        return;
    }
    current.first = *value;
    message.clear();
    state = CalculatorState::Editor;
}

void DecaySession::goBack() {
    switch (state) {
        case CalculatorState::Types:
            // Leaving the kind page for the summary drops the draft, unlike leaving the editor
            // below.
            current = freshArea();
            hasDraft = false;
            state = CalculatorState::Summary;
            break;
        case CalculatorState::Editor:
            // The draft stays: choosing its kind again resumes it.
            state = CalculatorState::Types;
            break;
        case CalculatorState::Values:
        case CalculatorState::Keypad:
            entry.clear();
            state = CalculatorState::Editor;
            break;
        case CalculatorState::Summary:
        case CalculatorState::Closed:
            // Returns rather than breaks, so a message on the summary is not cleared by a BACK
            // that does nothing.
            return;
    }
    message.clear();
}

// Works from any page. The references and the original circumference stay in place.
void DecaySession::dismiss() {
    input.areas.clear();
    current = freshArea();
    hasDraft = false;
    entry.clear();
    message.clear();
    state = CalculatorState::Closed;
}

int DecaySession::shownEffective() const {
    if (input.areas.empty()) return input.original;
    const decay::DecayEvaluation evaluation = decay::evaluateDecayPlan(input, references);
    // An evaluation without a capped value shows the original circumference instead.
    return evaluation.cappedEffective.value_or(input.original);
}

bool DecaySession::mayAddArea() const { return acceptedCount(*this) < kMaximumAreas; }

bool DecaySession::mayCommit() const { return decay::isDecayPlanComplete(input, references); }

bool DecaySession::kindOffered(Kind kind) const { return mayTake(*this, kind); }

bool DecaySession::showsCoverage() const { return current.kind == Kind::ShellRot; }

bool DecaySession::showsSide() const {
    // The stored side is hidden only for a heart rot and a full ring; a shell rot of coverage 1 or
    // 2 still asks for it.
    return current.kind != Kind::HeartRot && !(current.kind == Kind::ShellRot && current.coverage == 4);
}

int DecaySession::dimensionCount() const { return isPocket(current.kind) ? 2 : 1; }

std::string DecaySession::dimensionCaption(int index) const {
    std::string caption = decayDimensionName(current.kind, index);
    const int value = dimensionValue(current, index);
    // A shell rot depth of 15 reads "DEPTH 1.5"; while it is 0 the caption is the name alone.
    if (value != 0) caption += ' ' + decay::formatTenths(value);
    return caption;
}

std::vector<int> DecaySession::valueChoices() const {
    // The choices for one pocket dimension depend on the other. For a heart rot the other is the
    // second, which stays 0.
    const int other = dimensionValue(current, editedDimension == 0 ? 1 : 0);
    return decay::decayValueChoices(input.original, current.kind, editedDimension, other, references);
}

std::string decayKindCaption(Kind kind) {
    switch (kind) {
        case Kind::ShellRot:
            return "SHELL ROT";
        case Kind::ExteriorPocket:
            return "EXT DP";
        case Kind::EnclosedPocket:
            return "ENCL DP";
        case Kind::HeartRot:
            return "HEART ROT";
    }
    // Reached only by a kind outside the four named; it gives an empty caption.
    return {};
}

std::string decayDimensionName(Kind kind, int index) {
    switch (kind) {
        case Kind::ShellRot:
            return index == 0 ? "DEPTH" : "";
        case Kind::ExteriorPocket:
            return index == 0 ? "WIDTH" : index == 1 ? "DEPTH" : "";
        case Kind::EnclosedPocket:
            return index == 0 ? "DIAMETER" : index == 1 ? "SHELL THICK" : "";
        case Kind::HeartRot:
            return index == 0 ? "SHELL THICK" : "";
    }
    return {};
}

std::string decayValueCaption(Kind kind, int value) {
    // Values are tenths, so 10 is 1.0 inch and 15 is 1.5. Only these exact values get a warning;
    // others read as plain inches.
    if (kind == Kind::HeartRot && value == 10) return "1 or less (DANGER)";
    if (kind == Kind::HeartRot && value == 15) return "1.5 (REJECT)";
    return decay::formatTenths(value);
}

}  // namespace pole::ui
