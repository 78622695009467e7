#pragma once

#include "Screens/ScreenContext.h"
#include "Ui/Background.h"

#include <QCoroTask>

#include <type_traits>
#include <utility>

namespace pole::screens {

// Runs a long step on the thread pool while the application counts as busy;
// this hold is gone again before anything else is shown, whatever the step did.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> whileBusy(ScreenContext& context, Work work) {
    const HeldFlag::Hold busy = context.busy().hold();
    using Result = std::invoke_result_t<Work>;
    QCoro::Task<Result> step = ui::runInBackground(std::move(work));
    if constexpr (std::is_void_v<Result>) {
        co_await step;
    } else {
        Result result = co_await step;
        co_return result;
    }
}

}  // namespace pole::screens
