/*
 * Parses status-file text by comparing it with each value's rawValue, so "Idle" or "idle\n" gives
 * nothing.
 */
#include "tunnel/message/OpenVPNConnectStatus.h"

namespace kx {

std::optional<OpenVPNConnectStatus> OpenVPNConnectStatus::fromRawValue(const QString &raw)
{
    for (Value value : { idle, stop }) {
        if (OpenVPNConnectStatus(value).rawValue() == raw)
            return OpenVPNConnectStatus(value);
    }
    return std::nullopt;
}

} // namespace kx
