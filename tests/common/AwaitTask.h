#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

namespace bastovin::test {

// QCoro::waitFor alone never returns when the task throws, so every wait goes through these:
// they run the task to its end in a nested event loop (Qt events keep running) and keep what
// it threw.
namespace detail {
template <typename T> QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
        co_return std::nullopt;
    }
}
inline QCoro::Task<bool> catching(QCoro::Task<> task, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}
} // namespace detail

// The task's result; what it threw is thrown again.
template <typename T> T await(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::catching(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
inline void await(QCoro::Task<>&& task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::catching(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

// What the task threw, if anything.
template <typename T> std::exception_ptr awaitTask(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::catching(std::move(task), &error));
    return error;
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
