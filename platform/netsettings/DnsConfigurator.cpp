/*
 * Points DNS at a tunnel's servers in one of two ways. When the systemd-resolved socket exists it
 * configures the link with resolvectl runs; otherwise it rewrites resolv.conf in place and keeps a
 * backup. Every server and domain is checked before anything is changed. apply always calls revert
 * first, and revert undoes whichever of the two ways was last applied, so at most one
 * configuration is held at a time. changeFor computes the same change as a description without
 * applying it.
 */
#include "platform/netsettings/DnsConfigurator.h"

#include "platform/netsettings/NetworkSettingsError.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

namespace kx {

namespace {

void checkDomain(const QString &domain)
{
    // Accepts 1 to 253 characters whose first character is a letter, digit or underscore. A
    // leading dot or hyphen is therefore rejected; the error text quotes at most 64 characters of
    // the input.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]{0,252})$"));
    if (!pattern.match(domain).hasMatch())
        throw NetworkSettingsError(QStringLiteral("not a domain name: %1").arg(domain.left(64)));
}

QString checkServer(const QString &server)
{
    QHostAddress address;
    if (!address.setAddress(server))
        throw NetworkSettingsError(QStringLiteral("not a DNS server address: %1").arg(server.left(64)));
    // Returns the address as QHostAddress prints it, so the parsed address is written rather than
    // the raw input text.
    return address.toString();
}

void runResolvectl(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A run counts as failed on a 10-second time-out, a crash or a non-zero exit. The message
    // names only the first argument, the subcommand.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw NetworkSettingsError(
            QStringLiteral("%1 %2 failed: %3")
                .arg(program, arguments.value(0), QString::fromUtf8(process.readAllStandardError()).trimmed()));
}

bool writeInPlace(const QString &path, const QByteArray &text)
{
    // In place, not by rename: in a network namespace the file is a bind mount.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write returns false, but the file has already been truncated.
    return file.write(text) == text.size();
}

} // namespace

bool DnsConfigurator::usesResolved() const
{
    return QFileInfo::exists(m_options.resolvedSocketPath);
}

QByteArray DnsConfigurator::resolvConfText(const QString &interfaceName, const DNSSettings &dns)
{
    // Any invalid server or domain throws before the text is returned, so nothing is written from
    // bad input.
    QByteArray text = "# Written by KELDRIX for " + interfaceName.toUtf8() + "; restored when the tunnel ends.\n";
    for (const auto &server : dns.servers)
        text += "nameserver " + checkServer(server).toUtf8() + '\n';
    QStringList search;
    for (const auto &domain : dns.searchDomains) {
        checkDomain(domain);
        search << domain;
    }
    if (!search.isEmpty())
        text += "search " + search.join(QLatin1Char(' ')).toUtf8() + '\n';
    return text;
}

std::optional<hostlink::NetworkChange> DnsConfigurator::changeFor(
    const QString &interfaceName, const DNSSettings &dns) const
{
    if (dns.servers.isEmpty())
        return std::nullopt;
    try {
        if (usesResolved())
            return hostlink::NetworkChange::resolvedLinkDNS(interfaceName);
        const QByteArray text = resolvConfText(interfaceName, dns);
        QFile current(m_options.resolvConfPath);
        // An unreadable file is recorded as empty original text.
        const QByteArray original = current.open(QIODevice::ReadOnly) ? current.readAll() : QByteArray();
        return hostlink::NetworkChange::resolvConfRewrite(m_options.resolvConfPath, original, text);
    } catch (const std::invalid_argument &error) {
        throw NetworkSettingsError(QString::fromUtf8(error.what()));
    }
}

QList<QStringList> DnsConfigurator::resolvectlRuns(const QString &interfaceName, const DNSSettings &dns)
{
    QStringList servers;
    for (const auto &server : dns.servers)
        servers << checkServer(server);
    QStringList domains;
    for (const auto &domain : dns.searchDomains) {
        checkDomain(domain);
        domains << domain;
    }
    if (dns.matchDomains) {
        for (const auto &domain : *dns.matchDomains) {
            if (domain.isEmpty()) {
                domains << QStringLiteral("~.");
            } else {
                checkDomain(domain);
                domains << QLatin1Char('~') + domain;
            }
        }
    }
    QList<QStringList> runs { QStringList { QStringLiteral("dns"), interfaceName } + servers };
    if (!domains.isEmpty())
        runs << QStringList { QStringLiteral("domain"), interfaceName } + domains;
    const bool everyDomain = dns.matchDomains && dns.matchDomains->contains(QString());
    runs << QStringList { QStringLiteral("default-route"), interfaceName,
        everyDomain ? QStringLiteral("yes") : QStringLiteral("no") };
    return runs;
}

void DnsConfigurator::apply(const QString &interfaceName, const DNSSettings &dns)
{
    revert();
    if (dns.servers.isEmpty())
        return;
    if (usesResolved()) {
        const auto runs = resolvectlRuns(interfaceName, dns);
        // The link is recorded before the first run, so a run that fails part-way is still
        // reverted later.
        m_resolvedLink = interfaceName;
        for (const auto &arguments : runs)
            runResolvectl(m_options.resolvectlProgram, arguments);
        return;
    }
    const QByteArray text = resolvConfText(interfaceName, dns);
    QFile current(m_options.resolvConfPath);
    QByteArray backup;
    if (current.open(QIODevice::ReadOnly))
        backup = current.readAll();
    if (!writeInPlace(m_options.resolvConfPath, text))
        throw NetworkSettingsError(QStringLiteral("cannot write %1").arg(m_options.resolvConfPath));
    // The backup is kept only after a successful write. A failed write leaves no backup, so a
    // later revert does not touch the file.
    m_backup = backup;
    m_written = text;
}

void DnsConfigurator::revert()
{
    if (!m_resolvedLink.isEmpty()) {
        // The link is cleared before running revert, so a second call does not revert it again.
        const QString link = std::exchange(m_resolvedLink, QString());
        try {
            runResolvectl(m_options.resolvectlProgram, { QStringLiteral("revert"), link });
        } catch (const NetworkSettingsError &) {
            // The link is usually gone with the tunnel already, which reverts it too.
        }
    }
    if (m_backup) {
        QFile current(m_options.resolvConfPath);
        QByteArray now;
        if (current.open(QIODevice::ReadOnly))
            now = current.readAll();
        current.close();
        // Someone else rewrote the file meanwhile: theirs wins over our backup.
        if (now == m_written)
            writeInPlace(m_options.resolvConfPath, *m_backup);
        // The backup is dropped whether or not it was restored.
        m_backup.reset();
        m_written.clear();
    }
}

} // namespace kx
