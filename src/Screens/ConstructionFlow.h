#pragma once

#include <QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>

namespace pole {
struct ConstructionEntry;
}

namespace pole::screens {

class ScreenContext;

// The construction of the current record, chosen from the pole screen in the
// construction dialogs (ui::ConstructionWorkflow) and stored when the user
// accepts, commits a manual text or chooses a drawing.
class ConstructionFlow {
public:
    explicit ConstructionFlow(ScreenContext& context);

    // Nothing while a dialog is showing. Goes on by itself while its dialogs
    // are shown; the pole screen is built again after a stored selection when
    // the record and the screen are still the ones it began with. A failure
    // goes to the status line as "Construction picker unavailable: ".
    QCoro::Task<void> run();
    // Applies the selection to a copy of the record that was current when the
    // flow began and stores it; false, with the current record as it was,
    // when the record has changed since, the selection is refused ("Construction
    // codes were not saved: " and the reason on the status line) or it could
    // not be stored.
    bool saveConstructionEntry(std::int64_t recordId, const ConstructionEntry& entry);

    // Where the drawings and icons are found (empty: the assets folder) and how
    // the reference document is opened (empty: the desktop's default viewer);
    // tests put their own in.
    std::filesystem::path constructionAssets;
    std::function<bool(const std::filesystem::path&)> openDocument;

private:
    ScreenContext& context_;
};

}  // namespace pole::screens
