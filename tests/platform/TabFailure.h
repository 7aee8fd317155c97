#pragma once

#include "common/AwaitTask.h"
#include "platform/browser/TabError.h"

#include <gtest/gtest.h>

namespace bastovin::test {

// The TabError a browser-tab task threw; a test failure when it threw none.
template <typename T> browser::TabError tabFailure(QCoro::Task<T>&& task)
{
    const std::exception_ptr thrown = awaitTask(std::move(task));
    try {
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const browser::TabError& error) {
        return error;
    } catch (...) {
    }
    ADD_FAILURE() << "no TabError";
    return browser::TabError::failed(QString());
}

} // namespace bastovin::test
