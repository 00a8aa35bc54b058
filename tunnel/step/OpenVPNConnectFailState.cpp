/*
 * Maps the fail-reason cases to their case-name strings and back again.
 */
#include "tunnel/step/OpenVPNConnectFailState.h"

namespace kx {

std::optional<OpenVPNConnectFailState> OpenVPNConnectFailState::fromRawValue(const QString &raw)
{
    // Tries each of the six cases and compares its rawValue, so both directions share one table:
    // "failInfo" gives failInfo, "FailInfo" gives nothing.
    for (Value value : allCases()) {
        if (OpenVPNConnectFailState(value).rawValue() == raw)
            return OpenVPNConnectFailState(value);
    }
    return std::nullopt;
}

QString OpenVPNConnectFailState::rawValue() const
{
    switch (m_value) {
    case none:
        return QStringLiteral("none");
    case failRestart:
        return QStringLiteral("failRestart");
    case failService:
        return QStringLiteral("failService");
    case failTerminate:
        return QStringLiteral("failTerminate");
    case failInfo:
        return QStringLiteral("failInfo");
    case failReset:
        return QStringLiteral("failReset");
    }
    // Only a value outside the six cases gets past the switch.
    return {};
}

} // namespace kx
