#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kx::tunneld {

/// The web APIs root may talk to on a user's behalf, from a root-owned
/// configuration file:
///
///     {"webAPIs": [{"baseURL": "https://adm.example.com", "caFile": "/etc/keldrix-tunneld/api-ca.pem"}]}
///
/// "caFile" is optional: with it the extension trusts that CA alone for that
/// web API, without it the system's trust store. When the file does not exist
/// the one allowed web API is the base URL the application is built with. A
/// file that another user could have written, or that cannot be read, allows
/// nothing. The file is read at every check, so a change needs no restart.
class WebAPIPolicy {
public:
    struct Entry {
        QString baseURL;
        QString caFile;
    };

    WebAPIPolicy(QString configPath, QString defaultBaseURL);

    /// The entry allowing `baseURL`, when one does; why not otherwise (in `why`).
    std::optional<Entry> find(const QString &baseURL, QString *why = nullptr) const;

    /// The allowed entries, read now, each base URL in its normalized() spelling.
    QList<Entry> entries(QString *why = nullptr) const;

    /// An https URL with a host, no user, query or fragment, in one spelling:
    /// the host in lower-case ASCII (international names in their xn-- form)
    /// without the root's trailing dot, an IPv6 literal in brackets, the
    /// default port dropped, no trailing slash. Empty when not such a URL, or
    /// when its host is percent-encoded.
    static QString normalized(const QString &url);

    static inline const QString defaultPath = QStringLiteral("/etc/keldrix-tunneld/web-api.json");

private:
    QString m_configPath;
    QString m_defaultBaseURL;
};

} // namespace kx::tunneld
