#pragma once

#include "platform/async/Expected.h"

#include <QCoro/QCoroTask>
#include <exception>

namespace kx {

/// Awaits `task` and answers with its value or the error it threw, so that a caller that
/// sorts failures after the wait (a popup, a log-out) does not keep its own try block.
/// The error is caught whatever its type, as a `catch (...)` would.
template <typename T> QCoro::Task<Expected<T, std::exception_ptr>> attempt(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return Expected<T, std::exception_ptr>();
        } else {
            co_return Expected<T, std::exception_ptr>(co_await std::move(task));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_return Unexpected(failure);
}

} // namespace kx
