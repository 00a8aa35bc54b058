#pragma once

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace kx {

/// Reading the alternative an `Expected` does not hold: a programming fault, never a
/// run-time failure to report to the user.
class BadExpectedAccess : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// The failure an `Expected` is built from (`return Unexpected(reason);`), so that a
/// failure of the same type as the value is never taken for the value.
template <typename E> struct Unexpected {
    E error;
    explicit Unexpected(E e)
        : error(std::move(e))
    { }
};

/// The answer of a call that can fail: its value or why it failed, never both. GCC 12's
/// C++20 library has no std::expected; this keeps the part of it the program uses, so that
/// a fallible call answers with one shape instead of an out-parameter or a thrown error.
/// `Expected<void, E>` is success without a value.
template <typename T, typename E> class Expected {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    Expected() requires std::is_void_v<T> : m_state(std::in_place_index<0>) { }
    Expected(Stored value) requires(!std::is_void_v<T>)
        : m_state(std::in_place_index<0>, std::move(value))
    { }
    Expected(Unexpected<E> failure)
        : m_state(std::in_place_index<1>, std::move(failure.error))
    { }

    bool hasValue() const { return m_state.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    std::add_lvalue_reference_t<T> value() &
    {
        ensure(true);
        if constexpr (!std::is_void_v<T>)
            return std::get<0>(m_state);
    }
    std::add_lvalue_reference_t<const T> value() const &
    {
        ensure(true);
        if constexpr (!std::is_void_v<T>)
            return std::get<0>(m_state);
    }
    std::add_rvalue_reference_t<T> value() &&
    {
        ensure(true);
        if constexpr (!std::is_void_v<T>)
            return std::get<0>(std::move(m_state));
    }

    const E &error() const &
    {
        ensure(false);
        return std::get<1>(m_state);
    }
    E &&error() &&
    {
        ensure(false);
        return std::get<1>(std::move(m_state));
    }

    template <typename U> Stored valueOr(U &&fallback) const &requires(!std::is_void_v<T>)
    {
        return hasValue() ? std::get<0>(m_state) : static_cast<Stored>(std::forward<U>(fallback));
    }

private:
    void ensure(bool wantValue) const
    {
        if (hasValue() != wantValue)
            throw BadExpectedAccess(
                wantValue ? "Expected: the value of a failure was read" : "Expected: the error of a success was read");
    }

    std::variant<Stored, E> m_state;
};

} // namespace kx
