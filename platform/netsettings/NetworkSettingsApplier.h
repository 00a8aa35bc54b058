#pragma once

#include "platform/hostlink/NetworkChange.h"
#include "platform/netsettings/DnsConfigurator.h"
#include "platform/netsettings/NetworkSettings.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

namespace kx {

/// Puts a tunnel's network settings on the system and takes them off again:
/// address and MTU of the tunnel device, a host route to the server through
/// the underlay, the tunnel's routes (a default route becomes 0.0.0.0/1 and
/// 128.0.0.0/1 so the underlay's default stays for the server route), DNS, and
/// an IPv6 block while the tunnel carries no IPv6.
///
/// Every value is checked as an address or a name before it reaches a command;
/// commands run without a shell. Routes carry `routeProtocol`, so a network
/// monitor can tell our own changes from the system's, and so that undoing one
/// never removes a route someone else made.
///
/// Each lasting change (an address, a route, the IPv6 block, DNS) is handed to a
/// recorder first and made only once the recorder has returned: the tunnel host
/// keeps that record and undoes what is left if this process dies.
class NetworkSettingsApplier {
public:
    static constexpr int kRouteProtocol = 75;

    /// Keeps one change before it is made; throws (any std::exception) to refuse it.
    using Recorder = std::function<QCoro::Task<void>(hostlink::NetworkChange)>;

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

    /// Replaces what was applied before, recording each change through
    /// `record` before making it. On failure (NetworkSettingsError, also when
    /// the recorder refuses a change) nothing of these settings stays applied.
    /// A call overtaken by a newer apply() or a revert() fails and leaves the
    /// newer call's work alone. The applier must outlive the call.
    QCoro::Task<void> apply(NetworkSettings settings, Recorder record);
    /// Takes everything off again; never throws.
    void revert();
    bool isApplied() const { return m_applied; }

    /// The `ip` argument lists apply would run, in order (checked values only).
    /// Throws NetworkSettingsError for a value that is not what it should be.
    static QList<QStringList> plan(const NetworkSettings &settings, int routeProtocol = kRouteProtocol);

private:
    /// One `ip` command of a plan; `change` is what it leaves on the system, when anything.
    struct Step {
        QStringList command;
        std::optional<hostlink::NetworkChange> change;
        /// A failure of this step is no failure of the whole (see steps()).
        bool mayFail = false;
    };
    static QList<Step> steps(const NetworkSettings &settings, int routeProtocol);
    void run(const QStringList &arguments);
    void runStep(const Step &step);

    Options m_options;
    DnsConfigurator m_dns;
    QList<QStringList> m_undo;
    bool m_applied = false;
    /// Counts apply() and revert() calls, so that an overtaken apply stops.
    quint64 m_generation = 0;
};

} // namespace kx
