#pragma once

#include <QString>
#include <optional>

namespace kx {

/// The outcome of one token renewal: the new tokens as the answer carried them (either may be absent).
struct RefreshResult {
    std::optional<QString> authorization;
    std::optional<QString> refreshToken;
};

} // namespace kx
