#pragma once

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <exception>

namespace kx {

/// The answer of `request`, never sooner than `least` from now: a loading indicator does not
/// flash. A failed request ends the wait early and its error is thrown once the wait is over.
template <typename T> QCoro::Task<T> notSoonerThan(std::chrono::milliseconds least, QCoro::Task<T> request)
{
    const CancelToken waitToken = CancelToken::make();
    auto wait = Clock::shared().sleep(least, waitToken);
    T answer;
    std::exception_ptr failure;
    try {
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        waitToken.cancel();
        try {
            co_await std::move(wait);
        } catch (const CancellationError &) {
            // Cancelled just above.
        }
        std::rethrow_exception(failure);
    }
    co_await std::move(wait);
    co_return answer;
}

} // namespace kx
