#pragma once

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace pole::ui {
struct DecayPlan;
}

namespace pole::screens {

class ScreenContext;

// The circumference calculator for the current record, started from the pole
// screen: it asks for a whole-inch original circumference, shows the
// calculator dialog and stores what the user commits.
class CalculatorFlow {
public:
    explicit CalculatorFlow(ScreenContext& context);

    // Goes on by itself while its dialogs are shown; the pole screen is built
    // again after a committed result for the record it began with.
    QCoro::Task<void> run();
    // Applies a committed calculator result to the record that was current
    // when the calculator opened, writes a new calculator bitmap and saves
    // the record; false, with the record, the database and the media folder
    // as they were, when the record has changed or anything fails.
    bool saveCalculatorResult(std::int64_t recordId, const ui::DecayPlan& plan);

    // Where the calculator finds its reference table and document (empty: the
    // assets folder) and how a document is opened (empty: the desktop's
    // default viewer); tests put their own in.
    std::filesystem::path calculatorAssets;
    std::function<bool(const std::filesystem::path&)> openDocument;

private:
    std::filesystem::path assets() const;
    bool open(const std::filesystem::path& file) const;
    QCoro::Task<void> showNoCircumference(std::filesystem::path document);

    ScreenContext& context_;
};

}  // namespace pole::screens
