#pragma once

#include "platform/async/CancelToken.h"
#include "platform/async/Clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

namespace kx {

namespace minimum_wait_detail {

/// A token of the wait alone that also fires with `ends`.
inline CancelToken waitToken(const CancelToken &ends)
{
    const CancelToken token = CancelToken::make();
    if (ends.isCancelled())
        token.cancel();
    else if (!ends.isNull())
        // The wait's own source is the context: the link goes with the wait.
        QObject::connect(
            ends.source(), &CancelSource::cancelled, token.source(), [source = token.source()] { source->cancel(); });
    return token;
}

/// Sits `wait` out, or ends it at once and throws `failure` when the request failed.
inline QCoro::Task<void> finish(QCoro::Task<void> wait, CancelToken token, std::exception_ptr failure)
{
    if (failure) {
        token.cancel();
        try {
            co_await std::move(wait);
        } catch (const CancellationError &) {
            // Cancelled just above.
        }
        std::rethrow_exception(failure);
    }
    co_await std::move(wait);
}

} // namespace minimum_wait_detail

/// How long a loading indicator shows at least: the screens' one minimum wait.
inline constexpr std::chrono::milliseconds shortestIndicator { 1000 };

/// The answer of `request`, never sooner than `least` from now: a loading indicator does not
/// flash. An action of a screen waits once, through this. A failed request ends
/// the wait early and its error is thrown at once; a caller that holds its indicator through a
/// failure too passes `attempt(request)`, whose failure is an answer. The wait also ends, with
/// CancellationError, when `ends` is cancelled (the screen has gone).
template <typename T>
QCoro::Task<T> notSoonerThan(std::chrono::milliseconds least, QCoro::Task<T> request, CancelToken ends = {})
{
    const CancelToken token = minimum_wait_detail::waitToken(ends);
    auto wait = Clock::shared().sleep(least, token);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await minimum_wait_detail::finish(std::move(wait), token, failure);
    } else {
        std::optional<T> answer;
        try {
            answer.emplace(co_await std::move(request));
        } catch (...) {
            failure = std::current_exception();
        }
        co_await minimum_wait_detail::finish(std::move(wait), token, failure);
        co_return std::move(*answer);
    }
}

} // namespace kx
