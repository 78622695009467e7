#include "Screens/ConstructionFlow.h"

#include "Calculators/ConstructionEntry.h"
#include "FeatureUi/ConstructionWorkflow.h"
#include "Platform/AppFolders.h"
#include "Screens/ScreenContext.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace pole::screens {

ConstructionFlow::ConstructionFlow(ScreenContext& context) : context_(context) {}

QCoro::Task<void> ConstructionFlow::run() {
    ScreenContext& context = context_;
    if (context.dialogOpen()) co_return;
    const std::int64_t id = context.inspection().id;
    try {
        auto workflow = std::make_shared<ui::ConstructionWorkflow>(
            context.window(), constructionAssets.empty() ? assetsDirectory() : constructionAssets,
            readConstructionSelection(context.inspection()), context.dialogPresenter(),
            [this, id](const ConstructionEntry& entry) { return saveConstructionEntry(id, entry); });
        if (openDocument) workflow->openDocument = openDocument;
        QCoro::Task<bool> running = workflow->run();
        const bool stored = co_await running;
        // Another record or screen may have come up meanwhile.
        if (stored && context.inspection().id == id && context.screenKey() == "pole") context.navigation().pole();
    } catch (const std::exception& failure) {
        context.setStatus(std::string("Construction picker unavailable: ") + failure.what());
    }
}

bool ConstructionFlow::saveConstructionEntry(std::int64_t recordId, const ConstructionEntry& entry) {
    ScreenContext& context = context_;
    if (context.inspection().id != recordId) return false;
    try {
        Inspection changed = context.inspection();
        entry.apply(changed);
        Inspection kept = std::exchange(context.inspection(), std::move(changed));
        if (context.saveInspection()) return true;
        context.inspection() = std::move(kept);
        return false;
    } catch (const std::exception& failure) {
        context.setStatus(std::string("Construction codes were not saved: ") + failure.what());
        return false;
    }
}

}  // namespace pole::screens
