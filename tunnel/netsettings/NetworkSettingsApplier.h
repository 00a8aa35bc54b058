#pragma once

#include "tunnel/netsettings/DnsConfigurator.h"
#include "tunnel/netsettings/NetworkSettings.h"

#include <QList>
#include <QStringList>

namespace kx {

/// Puts a tunnel's network settings on the system and takes them off again:
/// address and MTU of the tunnel device, a host route to the server through
/// the underlay, the tunnel's routes (a default route becomes 0.0.0.0/1 and
/// 128.0.0.0/1 so the underlay's default stays for the server route), DNS, and
/// an IPv6 block while the tunnel carries no IPv6.
///
/// Every value is checked as an address or a name before it reaches a command;
/// commands run without a shell. Routes carry `routeProtocol`, so a network
/// monitor can tell our own changes from the system's.
class NetworkSettingsApplier {
public:
    static constexpr int kRouteProtocol = 75;

    struct Options {
        QString ipProgram = QStringLiteral("ip");
        int routeProtocol = kRouteProtocol;
        DnsConfigurator::Options dns;
    };

    NetworkSettingsApplier()
        : NetworkSettingsApplier(Options {})
    { }
    explicit NetworkSettingsApplier(Options options);
    ~NetworkSettingsApplier();
    NetworkSettingsApplier(const NetworkSettingsApplier &) = delete;
    NetworkSettingsApplier &operator=(const NetworkSettingsApplier &) = delete;

    /// Replaces what was applied before. On failure (NetworkSettingsError)
    /// nothing of these settings stays applied.
    void apply(const NetworkSettings &settings);
    /// Takes everything off again; never throws.
    void revert();
    bool isApplied() const { return m_applied; }

    /// The `ip` argument lists apply would run, in order (checked values only).
    /// Throws NetworkSettingsError for a value that is not what it should be.
    static QList<QStringList> plan(const NetworkSettings &settings, int routeProtocol = kRouteProtocol);

private:
    void run(const QStringList &arguments);

    Options m_options;
    DnsConfigurator m_dns;
    QList<QStringList> m_undo;
    bool m_applied = false;
};

} // namespace kx
