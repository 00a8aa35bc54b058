/*
 * Checks tunnel network settings, turns them into `ip` commands, and runs them with undo
 * bookkeeping. steps() is static and runs no command: it validates every value and builds the
 * ordered Step list that both plan() and apply() use. apply() reverts first. Then, for each Step
 * that leaves a change, it awaits the recorder, checks that no newer call has overtaken it, and
 * only then runs the command. runStep() puts each made change's undo command at the front of
 * m_undo. revert() bumps the generation, restores DNS and runs the undo list, and the destructor
 * calls it.
 */
#include "platform/netsettings/NetworkSettingsApplier.h"

#include "platform/netsettings/NetworkSettingsError.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <bit>
#include <stdexcept>

namespace kx {

namespace {

// Returns Qt's canonical text of the address, not the caller's spelling. The value quoted in the
// error is cut to 64 characters.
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

// Accepts 1 to 15 characters. The first must be a letter, digit or underscore, so a name cannot
// begin with '-' and be read as an option.
QString checkInterface(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,14}$"));
    if (!pattern.match(name).hasMatch())
        throw NetworkSettingsError(QStringLiteral("not an interface name: %1").arg(name.left(32)));
    return name;
}

} // namespace

NetworkSettingsApplier::NetworkSettingsApplier(Options options)
    : m_options(std::move(options))
    , m_dns(m_options.dns)
{ }

NetworkSettingsApplier::~NetworkSettingsApplier()
{
    revert();
}

// Same validation as apply(), without running anything or touching the recorder.
QList<QStringList> NetworkSettingsApplier::plan(const NetworkSettings &settings, int routeProtocol)
{
    QList<QStringList> commands;
    for (const auto &step : steps(settings, routeProtocol))
        commands << step.command;
    return commands;
}

QList<NetworkSettingsApplier::Step> NetworkSettingsApplier::steps(const NetworkSettings &settings, int routeProtocol)
{
    const QString dev = checkInterface(settings.interfaceName);
    QList<Step> steps;
    // Converts a std::invalid_argument raised while building a NetworkChange into
    // NetworkSettingsError, so callers see a single error type. Each Step's command is the
    // change's own ipArguments().
    auto change = [&](auto make, bool mayFail = false) {
        try {
            const hostlink::NetworkChange made = make();
            steps << Step { made.ipArguments(), made, mayFail };
        } catch (const std::invalid_argument &error) {
            throw NetworkSettingsError(QString::fromUtf8(error.what()));
        }
    };
    using hostlink::NetworkChange;

    QStringList link { QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"), dev,
        QStringLiteral("up") };
    if (settings.mtu) {
        if (*settings.mtu < 576 || *settings.mtu > 65535)
            throw NetworkSettingsError(QStringLiteral("MTU out of range: %1").arg(*settings.mtu));
        link << QStringLiteral("mtu") << QString::number(*settings.mtu);
    }
    // The link step records no change, so it is neither handed to the recorder nor given an undo.
    steps << Step { link, std::nullopt, false };

    // The server stays reachable through the underlay whatever the tunnel routes.
    // It may exist already (the underlay routes it that way): then ours is not needed.
    if (!settings.tunnelRemoteAddress.isEmpty() && !settings.underlayGateway.isEmpty()) {
        QHostAddress remote;
        // A remote that is not an IPv4 literal gets no server route, and no error is raised. The
        // route may already exist, so it is marked mayFail.
        if (remote.setAddress(settings.tunnelRemoteAddress) && remote.protocol() == QAbstractSocket::IPv4Protocol) {
            const QString server = ipv4(settings.tunnelRemoteAddress, "tunnel remote address") + QStringLiteral("/32");
            const QString gateway = ipv4(settings.underlayGateway, "underlay gateway");
            change([&] { return NetworkChange::routeTo(server, gateway, {}, routeProtocol); }, true);
        }
    }

    if (settings.ipv4Settings) {
        const auto &v4 = *settings.ipv4Settings;
        for (qsizetype i = 0; i < v4.addresses.size(); ++i) {
            const QString address = ipv4(v4.addresses[i], "address");
            // A missing mask defaults to a /32 host address.
            const int prefix = prefixOf(v4.subnetMasks.value(i, QStringLiteral("255.255.255.255")));
            change([&] { return NetworkChange::addressOn(dev, address + QLatin1Char('/') + QString::number(prefix)); });
        }
        auto routeTo = [&](const QString &destination, const std::optional<QString> &gateway) {
            const QString via = gateway ? ipv4(*gateway, "route gateway") : QString();
            change([&] { return NetworkChange::routeTo(destination, via, dev, routeProtocol); });
        };
        for (const auto &route : v4.includedRoutes) {
            const int prefix = prefixOf(route.destinationSubnetMask);
            // A default route (prefix 0) becomes the two /1 halves, which are more specific than
            // any /0 route. Any gateway it carries is not used.
            if (prefix == 0) {
                routeTo(QStringLiteral("0.0.0.0/1"), std::nullopt);
                routeTo(QStringLiteral("128.0.0.0/1"), std::nullopt);
            } else {
                routeTo(network(ipv4(route.destinationAddress, "route"), prefix), route.gatewayAddress);
            }
        }
        // Excluded routes go through the underlay gateway with no device. Without an underlay
        // gateway they are skipped.
        for (const auto &route : v4.excludedRoutes) {
            if (settings.underlayGateway.isEmpty())
                continue;
            const QString destination
                = network(ipv4(route.destinationAddress, "route"), prefixOf(route.destinationSubnetMask));
            const QString gateway = ipv4(settings.underlayGateway, "underlay gateway");
            change([&] { return NetworkChange::routeTo(destination, gateway, {}, routeProtocol); });
        }
    }

    if (settings.ipv6Settings) {
        const auto &v6 = *settings.ipv6Settings;
        for (qsizetype i = 0; i < v6.addresses.size(); ++i) {
            // As with IPv4, a missing prefix length means 128.
            const int prefix = v6.networkPrefixLengths.value(i, 128);
            if (prefix < 0 || prefix > 128)
                throw NetworkSettingsError(QStringLiteral("IPv6 prefix out of range: %1").arg(prefix));
            const QString address = ipv6(v6.addresses[i], "IPv6 address") + QLatin1Char('/') + QString::number(prefix);
            change([&] { return NetworkChange::addressOn(dev, address); });
        }
        for (const auto &route : v6.includedRoutes) {
            if (route.networkPrefixLength < 0 || route.networkPrefixLength > 128)
                throw NetworkSettingsError(QStringLiteral("IPv6 prefix out of range"));
            const QString destination = ipv6(route.destinationAddress, "IPv6 route");
            if (route.networkPrefixLength == 0) {
                for (const char *half : { "::/1", "8000::/1" })
                    change([&] { return NetworkChange::routeTo(QLatin1String(half), {}, dev, routeProtocol); });
                continue;
            }
            const QString gateway = route.gatewayAddress ? ipv6(*route.gatewayAddress, "IPv6 gateway") : QString();
            change([&] {
                return NetworkChange::routeTo(
                    destination + QLatin1Char('/') + QString::number(route.networkPrefixLength), gateway, dev,
                    routeProtocol);
            });
        }
    } else {
        // No IPv6 in the tunnel: IPv6 must not leave by the underlay instead.
        // A machine without IPv6 cannot leak it: the block may then fail.
        for (const char *half : { "::/1", "8000::/1" })
            change([&] { return NetworkChange::unreachableRoute(QLatin1String(half), routeProtocol); }, true);
    }
    return steps;
}

void NetworkSettingsApplier::run(const QStringList &arguments)
{
    QProcess process;
    process.start(m_options.ipProgram, arguments);
    // Waits at most 10 seconds. A timeout, a crash or a nonzero exit all become
    // NetworkSettingsError, with the trimmed stderr in the message.
    const bool finished = process.waitForFinished(10000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
        throw NetworkSettingsError(QStringLiteral("ip %1 failed: %2").arg(arguments.join(QLatin1Char(' ')), error));
    }
}

void NetworkSettingsApplier::runStep(const Step &step)
{
    try {
        run(step.command);
    } catch (const NetworkSettingsError &) {
        // A tolerated failure adds no undo entry, since nothing was made.
        if (step.mayFail)
            return;
        throw;
    }
    // Prepending keeps m_undo in reverse order of making, so revert() removes routes before the
    // addresses they depend on.
    if (step.change)
        m_undo.prepend(step.change->ipUndoArguments());
}

QCoro::Task<void> NetworkSettingsApplier::apply(NetworkSettings settings, Recorder record)
{
    revert();
    // Incremented after revert(), which bumps it too, so this call's number is the latest. Any
    // earlier apply still awaiting its recorder will see itself overtaken.
    const quint64 generation = ++m_generation;
    // Overtaken while the recorder waited: the newer call owns what is applied now.
    auto overtaken = [this, generation] { return generation != m_generation; };
    // Validation runs before m_applied is set and outside the try, so bad settings throw with the
    // earlier state already reverted and nothing new made.
    const auto planned = steps(settings, m_options.routeProtocol);
    m_applied = true;
    try {
        for (const auto &step : planned) {
            if (step.change) {
                co_await record(*step.change);
                // The check follows every await, because another apply() or revert() may have run
                // while this call was suspended. When it fails, the catch below skips revert() and
                // leaves the newer call's state alone.
                if (overtaken())
                    throw NetworkSettingsError(QStringLiteral("overtaken by newer network settings"));
            }
            runStep(step);
        }
        if (settings.dnsSettings) {
            const QString dev = checkInterface(settings.interfaceName);
            // With no servers, changeFor() yields nothing, so nothing is recorded, but apply() is
            // still called.
            if (const auto change = m_dns.changeFor(dev, *settings.dnsSettings)) {
                co_await record(*change);
                if (overtaken())
                    throw NetworkSettingsError(QStringLiteral("overtaken by newer network settings"));
            }
            m_dns.apply(dev, *settings.dnsSettings);
        }
    } catch (const NetworkSettingsError &) {
        if (!overtaken())
            revert();
        throw;
    } catch (const std::exception &refused) {
        if (!overtaken())
            revert();
        throw NetworkSettingsError(
            QStringLiteral("network change not recorded: %1").arg(QString::fromUtf8(refused.what())));
    }
}

void NetworkSettingsApplier::revert()
{
    // Bumping the generation makes a suspended apply() stop at its next overtaken() check.
    ++m_generation;
    m_dns.revert();
    // Taking the list out first means a second revert(), or a failed command, never runs the same
    // undo twice. DNS is restored before the routes and addresses.
    const auto undo = std::exchange(m_undo, {});
    for (const auto &command : undo) {
        try {
            run(command);
        } catch (const NetworkSettingsError &) {
            // Routes and addresses on the tunnel device went away with the device.
        }
    }
    m_applied = false;
}

} // namespace kx
