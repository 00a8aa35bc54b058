#pragma once

#include "platform/hostlink/NetworkChange.h"
#include "platform/netsettings/NetworkSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kx {

/// Points the system's name resolution at the tunnel's DNS servers and back.
/// With systemd-resolved running, the servers go on the tunnel's link (one
/// empty match domain becomes the "~." routing domain); otherwise resolv.conf
/// is rewritten in place (it may be a bind mount) and restored afterwards.
class DnsConfigurator {
public:
    struct Options {
        QString resolvConfPath = QStringLiteral("/etc/resolv.conf");
        QString resolvedSocketPath = QStringLiteral("/run/systemd/resolve/io.systemd.Resolve");
        QString resolvectlProgram = QStringLiteral("resolvectl");
    };

    DnsConfigurator()
        : DnsConfigurator(Options {})
    { }
    explicit DnsConfigurator(Options options)
        : m_options(std::move(options))
    { }

    /// The lasting change apply() would make now, for the host's record:
    /// DNS on the resolved link, or the rewrite of resolv.conf with its present
    /// text; nothing when there are no servers. Throws NetworkSettingsError for
    /// a server or domain that is not one.
    std::optional<hostlink::NetworkChange> changeFor(const QString &interfaceName, const DNSSettings &dns) const;
    /// Throws NetworkSettingsError for a server or domain that is not one.
    void apply(const QString &interfaceName, const DNSSettings &dns);
    /// Undoes apply; never throws.
    void revert();
    bool usesResolved() const;

    /// The arguments of each `resolvectl` run apply() makes when systemd-resolved
    /// runs, in order: for a caller that runs them itself without waiting (the
    /// tunnel host). Throws NetworkSettingsError for a server or domain that is
    /// not one.
    static QList<QStringList> resolvectlRuns(const QString &interfaceName, const DNSSettings &dns);

    /// The resolv.conf text for these settings; throws for values that are not
    /// addresses or domain names.
    static QByteArray resolvConfText(const QString &interfaceName, const DNSSettings &dns);

private:
    Options m_options;
    std::optional<QByteArray> m_backup;
    QByteArray m_written;
    QString m_resolvedLink;
};

} // namespace kx
