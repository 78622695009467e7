#pragma once

#include "Core/CryptoThread.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace pole::ui {

// Runs blocking work on the thread pool and resumes the awaiting coroutine on the
// thread that awaited it (the UI thread). An exception of the work reaches the
// awaiting caller unchanged, with its own type and message.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> runInBackground(Work work) {
    using Result = std::invoke_result_t<Work>;
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto job = [work = std::move(work), outcome]() mutable {
        // The pool thread keeps nothing of the crypto library past the work.
        struct Release {
            ~Release() { releaseCryptoThreadState(); }
        } release;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    // Named values only: temporaries inside a co_await expression are not
    // reliably destroyed once by every compiler.
    QFuture<void> finished = QtConcurrent::run(std::move(job));
    co_await finished;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*outcome->value);
    }
}

}  // namespace pole::ui
