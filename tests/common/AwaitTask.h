#pragma once

#include <exception>
#include <qcoro/qcorotask.h>

namespace bastovin::test {

// Runs a task to its end in a nested event loop and hands back what it threw, if anything.
// (QCoro::waitFor alone never returns when the task throws.)
template <typename T> std::exception_ptr awaitTask(QCoro::Task<T>&& task)
{
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr* out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *out = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), &failure));
    return failure;
}

// The description of what the task threw, or "" when it ended normally.
template <typename T> std::string awaitError(QCoro::Task<T>&& task)
{
    if (auto failure = awaitTask(std::move(task))) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown exception";
        }
    }
    return {};
}

} // namespace bastovin::test
