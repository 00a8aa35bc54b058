#pragma once

#include "platform/netsettings/DnsConfigurator.h"
#include "platform/netsettings/NetworkSettingsApplier.h"
#include "platform/vici/ViciMessage.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kx::tunneld {

class NetworkChangeRecord;

/// What charon tells of one user's tunnel that the machine's network must follow.
struct PersonalTunnel {
    /// The virtual addresses the server gave the tunnel.
    QStringList virtualAddresses;
    /// The server's address.
    QString server;
    /// One of the tunnel's remote traffic selectors is an IPv6 network.
    bool carriesIPv6 = false;

    /// Read from the list-sa events of a list-sas; nothing when the IKE SA `name` is not among them.
    static std::optional<PersonalTunnel> fromListSA(
        const QByteArray &name, const std::vector<vici::ViciMessage> &events);
};

/// The DNS servers charon's resolve plugin keeps in `path` (the plugin's `file` setting), in their order,
/// each once. An absent file lists none. Throws PlatformError (HostError::internalFailure) for a file that
/// is not root's own regular file writable by root alone, or larger than any such list.
QStringList charonDNSServers(const QString &path);

/// The personal VPN's part of the machine's network while its tunnel is up: the server's DNS servers,
/// and IPv6 blocked while the tunnel carries none (charon itself puts the tunnel's addresses and routes).
/// Each change goes into the host's record under `holder` before it is made, so that a crash of the host
/// is repaired at its next start, as for the other tunnels.
class PersonalNetwork {
public:
    struct Options {
        QString ipProgram = QStringLiteral("ip");
        int routeProtocol = NetworkSettingsApplier::kRouteProtocol;
        DnsConfigurator::Options dns;
    };

    PersonalNetwork(Options options, std::shared_ptr<NetworkChangeRecord> record, QString holder);
    ~PersonalNetwork();
    PersonalNetwork(const PersonalNetwork &) = delete;
    PersonalNetwork &operator=(const PersonalNetwork &) = delete;

    /// Replaces what was applied before; the first call keeps what the record holds for the holder
    /// already (an adopted tunnel's changes). Throws PlatformError when a change cannot be recorded or made
    /// (also when the record is missing, or this object went meanwhile); nothing of this call then stays
    /// applied.
    QCoro::Task<void> apply(PersonalTunnel tunnel, QStringList dnsServers);
    /// Takes everything off again and forgets it in the record (the record's part in its turn, before any
    /// change recorded after this call); never throws.
    void revert();

private:
    QCoro::Task<void> applyChanges(PersonalTunnel tunnel, QStringList dnsServers);

    Options m_options;
    std::shared_ptr<NetworkChangeRecord> m_record;
    QString m_holder;
    DnsConfigurator m_dns;
    /// Gone with this object: an apply that resumes after it stops there.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    bool m_applied = false;
};

} // namespace kx::tunneld
