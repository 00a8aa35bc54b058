#pragma once

#include <QString>
#include <optional>

namespace kx {

/// The service sends yes/no flags as the texts "Y" and "N"; only exactly "Y" is yes,
/// and a missing flag counts as "N".
inline bool isYesFlag(const std::optional<QString> &text)
{
    return text && *text == QLatin1String("Y");
}

} // namespace kx
