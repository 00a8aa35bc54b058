/*
 * Turns a tunnel's NetworkSettings into a checked list of `ip` argument lists and runs them one by
 * one, each without a shell. `plan` validates every value and builds the commands, `apply` runs
 * them, and `revert` undoes them. For each command that adds something, apply records its `del`
 * form at the front of `m_undo`, so revert takes things off in the reverse order they went on. DNS
 * goes on after all routes and comes off before them. Any error during apply rolls back what that
 * apply already did.
 */
#include "tunnel/netsettings/NetworkSettingsApplier.h"

#include "tunnel/netsettings/NetworkSettingsError.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <bit>

namespace kx {

namespace {

// Gives back QHostAddress's own text for the address, so the command never carries the caller's
// spelling; the error quotes at most 64 characters of the bad input.
QString ipv4(const QString &text, const char *what)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        throw NetworkSettingsError(
            QStringLiteral("%1 is not an IPv4 address: %2").arg(QLatin1String(what), text.left(64)));
    return address.toString();
}

QString ipv6(const QString &text, const char *what)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
        throw NetworkSettingsError(
            QStringLiteral("%1 is not an IPv6 address: %2").arg(QLatin1String(what), text.left(64)));
    return address.toString();
}

int prefixOf(const QString &mask)
{
    const quint32 bits = QHostAddress(ipv4(mask, "subnet mask")).toIPv4Address();
    const int length = std::popcount(bits);
    if (length != 0 && bits != (0xffffffffu << (32 - length)))
        throw NetworkSettingsError(QStringLiteral("not a contiguous subnet mask: %1").arg(mask));
    return length;
}

QString network(const QString &address, int prefix)
{
    const quint32 bits = QHostAddress(address).toIPv4Address();
    const quint32 mask = prefix == 0 ? 0 : 0xffffffffu << (32 - prefix);
    return QHostAddress(bits & mask).toString() + QLatin1Char('/') + QString::number(prefix);
}

QString checkInterface(const QString &name)
{
    // One to fifteen characters. The first character may not be a dot or a hyphen, so a name can
    // never be read as an option or a path part.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,14}$"));
    if (!pattern.match(name).hasMatch())
        throw NetworkSettingsError(QStringLiteral("not an interface name: %1").arg(name.left(32)));
    return name;
}

/// The command that undoes an `ip ... add ...` command.
QStringList undoOf(QStringList arguments)
{
    // Only the first "add" changes: ["-6","route","add",…] becomes ["-6","route","del",…]. A list
    // with no "add" comes back unchanged.
    const qsizetype at = arguments.indexOf(QStringLiteral("add"));
    if (at >= 0)
        arguments[at] = QStringLiteral("del");
    return arguments;
}

} // namespace

// m_dns reads m_options.dns after the move into m_options, which works because m_options is
// declared first.
NetworkSettingsApplier::NetworkSettingsApplier(Options options)
    : m_options(std::move(options))
    , m_dns(m_options.dns)
{ }

NetworkSettingsApplier::~NetworkSettingsApplier()
{
    revert();
}

QList<QStringList> NetworkSettingsApplier::plan(const NetworkSettings &settings, int routeProtocol)
{
    const QString dev = checkInterface(settings.interfaceName);
    const QString proto = QString::number(routeProtocol);
    QList<QStringList> commands;

    QStringList link { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), dev,
        QStringLiteral("up") };
    // An MTU is added only when given; outside 576–65535 the whole plan fails.
    if (settings.mtu) {
        if (*settings.mtu < 576 || *settings.mtu > 65535)
            throw NetworkSettingsError(QStringLiteral("MTU out of range: %1").arg(*settings.mtu));
        link << QStringLiteral("mtu") << QString::number(*settings.mtu);
    }
    commands << link;

    // The server stays reachable through the underlay whatever the tunnel routes.
    if (!settings.tunnelRemoteAddress.isEmpty() && !settings.underlayGateway.isEmpty()) {
        QHostAddress remote;
        // An IPv6 server address gets no host route and raises no error; only an IPv4 one is
        // pinned to the underlay gateway.
        if (remote.setAddress(settings.tunnelRemoteAddress) && remote.protocol() == QAbstractSocket::IPv4Protocol) {
            commands << QStringList { QStringLiteral("route"), QStringLiteral("add"),
                ipv4(settings.tunnelRemoteAddress, "tunnel remote address") + QStringLiteral("/32"),
                QStringLiteral("via"), ipv4(settings.underlayGateway, "underlay gateway"), QStringLiteral("proto"),
                proto };
        }
    }

    if (settings.ipv4Settings) {
        const auto &v4 = *settings.ipv4Settings;
        for (qsizetype i = 0; i < v4.addresses.size(); ++i) {
            const QString address = ipv4(v4.addresses[i], "address");
            const int prefix = prefixOf(v4.subnetMasks.value(i, QStringLiteral("255.255.255.255")));
            commands << QStringList { QStringLiteral("addr"), QStringLiteral("add"),
                address + QLatin1Char('/') + QString::number(prefix), QStringLiteral("dev"), dev };
        }
        auto routeTo = [&](const QString &destination, const std::optional<QString> &gateway) {
            QStringList route { QStringLiteral("route"), QStringLiteral("add"), destination };
            if (gateway)
                route << QStringLiteral("via") << ipv4(*gateway, "route gateway");
            route << QStringLiteral("dev") << dev << QStringLiteral("proto") << proto;
            commands << route;
        };
        for (const auto &route : v4.includedRoutes) {
            const int prefix = prefixOf(route.destinationSubnetMask);
            // A default route goes in as two /1 halves through the device. They are more specific
            // than the underlay's default, which stays in place. Any gateway on that route is
            // dropped.
            if (prefix == 0) {
                routeTo(QStringLiteral("0.0.0.0/1"), std::nullopt);
                routeTo(QStringLiteral("128.0.0.0/1"), std::nullopt);
            } else {
                routeTo(network(ipv4(route.destinationAddress, "route"), prefix), route.gatewayAddress);
            }
        }
        for (const auto &route : v4.excludedRoutes) {
            // Without an underlay gateway there is nothing to send an excluded route through, so
            // all excluded routes are skipped.
            if (settings.underlayGateway.isEmpty())
                continue;
            const int prefix = prefixOf(route.destinationSubnetMask);
            commands << QStringList { QStringLiteral("route"), QStringLiteral("add"),
                network(ipv4(route.destinationAddress, "route"), prefix), QStringLiteral("via"),
                ipv4(settings.underlayGateway, "underlay gateway"), QStringLiteral("proto"), proto };
        }
    }

    if (settings.ipv6Settings) {
        const auto &v6 = *settings.ipv6Settings;
        for (qsizetype i = 0; i < v6.addresses.size(); ++i) {
            // A missing prefix length means /128.
            const int prefix = v6.networkPrefixLengths.value(i, 128);
            if (prefix < 0 || prefix > 128)
                throw NetworkSettingsError(QStringLiteral("IPv6 prefix out of range: %1").arg(prefix));
            commands << QStringList { QStringLiteral("-6"), QStringLiteral("addr"), QStringLiteral("add"),
                ipv6(v6.addresses[i], "IPv6 address") + QLatin1Char('/') + QString::number(prefix),
                QStringLiteral("dev"), dev };
        }
        for (const auto &route : v6.includedRoutes) {
            if (route.networkPrefixLength < 0 || route.networkPrefixLength > 128)
                throw NetworkSettingsError(QStringLiteral("IPv6 prefix out of range"));
            // A default route's destination must still parse as IPv6 even though only the two
            // halves are used.
            const QString destination = ipv6(route.destinationAddress, "IPv6 route");
            if (route.networkPrefixLength == 0) {
                for (const char *half : { "::/1", "8000::/1" })
                    commands << QStringList { QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("add"),
                        QLatin1String(half), QStringLiteral("dev"), dev, QStringLiteral("proto"), proto };
                continue;
            }
            QStringList command { QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("add"),
                destination + QLatin1Char('/') + QString::number(route.networkPrefixLength) };
            if (route.gatewayAddress)
                command << QStringLiteral("via") << ipv6(*route.gatewayAddress, "IPv6 gateway");
            command << QStringLiteral("dev") << dev << QStringLiteral("proto") << proto;
            commands << command;
        }
    } else {
        // No IPv6 in the tunnel: IPv6 must not leave by the underlay instead.
        for (const char *half : { "::/1", "8000::/1" })
            commands << QStringList { QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("add"),
                QStringLiteral("unreachable"), QLatin1String(half), QStringLiteral("proto"), proto };
    }
    return commands;
}

void NetworkSettingsApplier::run(const QStringList &arguments)
{
    QProcess process;
    process.start(m_options.ipProgram, arguments);
    const bool finished = process.waitForFinished(10000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        throw NetworkSettingsError(QStringLiteral("ip %1 failed: %2").arg(arguments.join(QLatin1Char(' ')), error));
    }
}

// Whatever an earlier apply put on comes off before planning. A plan error throws before anything
// runs, and m_undo is then empty.
void NetworkSettingsApplier::apply(const NetworkSettings &settings)
{
    revert();
    const auto commands = plan(settings, m_options.routeProtocol);
    m_applied = true;
    try {
        for (const auto &command : commands) {
            // These are the only commands with "unreachable", that is, the IPv6 blocks that plan
            // adds when the tunnel has no IPv6.
            const bool isIPv6Block = command.contains(QStringLiteral("unreachable"));
            try {
                run(command);
            } catch (const NetworkSettingsError &) {
                // A machine without IPv6 cannot leak it: the block is then moot.
                if (isIPv6Block)
                    continue;
                // The server's host route may exist already (the underlay routes it that way).
                if (command.value(0) == QLatin1String("route") && command.contains(QStringLiteral("via"))
                    && command.value(2).endsWith(QLatin1String("/32")) && !command.contains(QStringLiteral("dev")))
                    continue;
                throw;
            }
            // Every planned command except `link set` contains "add". Prepending keeps the last
            // change first in the undo list.
            if (command.contains(QStringLiteral("add")))
                m_undo.prepend(undoOf(command));
        }
        if (settings.dnsSettings)
            m_dns.apply(checkInterface(settings.interfaceName), *settings.dnsSettings);
    } catch (const NetworkSettingsError &) {
        revert();
        throw;
    }
}

void NetworkSettingsApplier::revert()
{
    m_dns.revert();
    // The list is emptied before running, so a second revert, including the destructor's, runs
    // nothing again.
    const auto undo = std::exchange(m_undo, {});
    for (const auto &command : undo) {
        try {
            // Failures are swallowed, which keeps revert from throwing.
            run(command);
        } catch (const NetworkSettingsError &) {
            // Routes and addresses on the tunnel device went away with the device.
        }
    }
    m_applied = false;
}

} // namespace kx
