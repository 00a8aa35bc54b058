#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace kx {

/// What the adapter is configured with: the profile text and its options.
struct OpenVPNConfiguration {
    QByteArray fileContent;
    /// Answers the engine's private-key passphrase prompt.
    QString privateKeyPassword;
    QMap<QString, QString> settings;
    /// Seconds until a connect that has not reached connected fails; 0 = none.
    int connectionTimeout = 0;
    bool autologinSessions = false;
    bool retryOnAuthFailed = false;
    bool disableClientCert = false;
};

/// The adapter's verdict on a configuration it accepted.
struct OpenVPNConfigurationEvaluation {
    /// True when the profile needs no user name and password.
    bool autologin = false;
};

struct OpenVPNCredentials {
    QString username;
    QString password;
    bool cachePassword = false;
    bool replacePasswordWithSessionID = false;
};

} // namespace kx
