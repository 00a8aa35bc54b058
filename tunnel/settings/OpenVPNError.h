#pragma once

#include "tunnel/settings/OpenVPNStep.h"

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace kx {

/// The one error the tunnel service raises itself. Its text is the
/// description payload and nothing else.
class OpenVPNError : public std::exception {
public:
    enum class Kind {
        notFoundManager,
        notFoundCert,
        constraints,
        failSaveProfile,
        failRemoveProfile,
        failMessaging,
        timeout
    };

    static OpenVPNError notFoundManager(OpenVPNStep step, const QString &description);
    static OpenVPNError notFoundCert(OpenVPNStep step, const QString &description);
    static OpenVPNError constraints(OpenVPNStep step, const QString &description);
    static OpenVPNError failSaveProfile(const QString &description);
    static OpenVPNError failRemoveProfile(const QString &description);
    static OpenVPNError failMessaging(const QString &description);
    static OpenVPNError timeout();

    // The texts the tunnel service raises.
    static inline const QString managerNilText = QStringLiteral("[OpenVPN] NETunnelProviderManager is nil");
    static inline const QString notFoundManagerText = QStringLiteral("Not Found Manager");
    static inline const QString notFoundManagersText = QStringLiteral("Not Found Managers");
    static inline const QString managerForMessagingText = QStringLiteral("Not Found Manager for Messaging");
    static inline const QString sessionForMessagingText = QStringLiteral("Not Found Session for Messaging");

    Kind kind() const { return m_kind; }
    /// The step payload of the first three cases.
    std::optional<OpenVPNStep> step() const { return m_step; }
    /// The description payload; empty for timeout.
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    OpenVPNError(Kind kind, std::optional<OpenVPNStep> step, QString description);

    Kind m_kind;
    std::optional<OpenVPNStep> m_step;
    QString m_description;
    std::string m_what;
};

} // namespace kx
