/*
 * Maps the connect-loop states to their case-name strings and back again.
 */
#include "tunnel/step/OpenVPNConnectState.h"

namespace kx {

std::optional<OpenVPNConnectState> OpenVPNConnectState::fromRawValue(const QString &raw)
{
    // Tries each of the eight cases and compares its rawValue, so both directions share one table:
    // "done" gives done, while "Done" or "DONE" gives nothing.
    for (Value value : allCases()) {
        if (OpenVPNConnectState(value).rawValue() == raw)
            return OpenVPNConnectState(value);
    }
    return std::nullopt;
}

QString OpenVPNConnectState::rawValue() const
{
    switch (m_value) {
    case restart:
        return QStringLiteral("restart");
    case service:
        return QStringLiteral("service");
    case terminate:
        return QStringLiteral("terminate");
    case info:
        return QStringLiteral("info");
    case reset:
        return QStringLiteral("reset");
    case connect:
        return QStringLiteral("connect");
    case fail:
        return QStringLiteral("fail");
    case done:
        return QStringLiteral("done");
    }
    // Only a value outside the eight cases gets past the switch.
    return {};
}

} // namespace kx
