#pragma once

#include <utility>

namespace kx {

/// Stores `value` in `member` and says whether it differed: a setter tells its change signal
/// only when the shown value moved, so a view repaints once per real change.
template <typename T, typename U> bool assign(T &member, U &&value)
{
    if (member == value)
        return false;
    member = std::forward<U>(value);
    return true;
}

} // namespace kx
