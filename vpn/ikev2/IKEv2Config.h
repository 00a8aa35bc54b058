#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kx {

/// Everything the IKEv2 service needs for one VPN service.
struct IKEv2Config {
    /// The application's bundle identifier: the service attribute of the password item.
    QString bundleID;
    /// The profile's description shown to the user.
    QString vpnName;
    /// Label of the certificate item, account of the password item.
    QString subID;
    /// Carried along; not used on the IKEv2 path.
    QString publicIP;
    /// The IKEv2 server's address, also its required remote identity.
    QString serverIP;
    QString accessID;
    /// Kept only in the keychain; never written anywhere else.
    QString accessPW;
    /// The service's CA certificate as PEM text.
    QString cert;

    bool operator==(const IKEv2Config &) const = default;

    /// The DER bytes of `cert`: the armour lines and line ends removed, the rest
    /// decoded as strict standard base64. None when that decoding fails.
    std::optional<QByteArray> certificateData() const;

    /// The configuration for a sub-ID from the web API's connection details.
    /// None when the application has no bundle identifier. No field is checked.
    static std::optional<IKEv2Config> make(const QString &bundleID, const QString &subID, const QString &publicIP,
                                           const QString &serverIP, const QString &accessID,
                                           const QString &accessPassword, const QString &cert);
};

} // namespace kx
