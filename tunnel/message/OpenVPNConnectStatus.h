#pragma once

#include <QString>
#include <optional>

namespace kx {

/// The two values of the status file, stored as their plain text.
class OpenVPNConnectStatus {
public:
    enum Value { idle, stop };

    constexpr OpenVPNConnectStatus(Value value)
        : m_value(value)
    { }
    constexpr operator Value() const { return m_value; }

    /// Exactly "idle" or "stop" as whole text: no trimming, case matters.
    static std::optional<OpenVPNConnectStatus> fromRawValue(const QString &raw);
    QString rawValue() const { return m_value == idle ? QStringLiteral("idle") : QStringLiteral("stop"); }

private:
    Value m_value;
};

} // namespace kx
