#pragma once

// A strongSwan responder and the client's charon for tests of the IKEv2 road, each in a network namespace
// the test made: a throwaway PKI, configuration files under one directory, charon-systemd with userspace
// ESP (kernel-libipsec; the kernels we run on may have no ESP), the responder's connections loaded with
// swanctl. The client's charon lists the DNS servers it is given in a file of the site (its resolve plugin),
// as the package configures the machine's charon for the tunnel host. The client's charon is the one keldrix-tunneld
// drives over its VICI socket.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <optional>

namespace kxtest {

class StrongSwanSite {
public:
    /// One connection of the responder: it answers on `address` and proves `identity` with a certificate
    /// of the site's CA that names `identity` as its IP subjectAltName.
    struct Gateway {
        QString name;
        QString address;
        QString identity;
    };

    struct Settings {
        QString responderNamespace;
        QString clientNamespace;
        QList<Gateway> gateways;
        QString pool; ///< the virtual addresses the responder hands out, as "address/prefix"
        QString user;
        QString password;
        QString dns; ///< the DNS server the responder hands out with the address; none when empty
    };

    /// What the client's charon holds of the tunnel host's personal VPNs.
    struct ClientState {
        int connections = 0;
        int sas = 0;
        int secrets = -1; ///< -1: the daemon cannot list them
    };

    /// The first tool the site needs that this machine lacks, or nothing.
    static std::optional<QString> missingTool();

    /// Everything lives below `directory`, which must exist.
    explicit StrongSwanSite(QString directory);
    ~StrongSwanSite();
    StrongSwanSite(const StrongSwanSite &) = delete;
    StrongSwanSite &operator=(const StrongSwanSite &) = delete;

    /// Makes the PKI and configuration, starts both daemons and loads the responder.
    /// Returns an error text, or nothing on success.
    std::optional<QString> up(const Settings &settings);
    /// Stops both daemons (only the processes this site started).
    void down();

    QByteArray caPEM() const;
    /// A CA that issued none of the responder's certificates.
    QByteArray strangerPEM() const;
    /// The client's VICI socket; its path is known before up().
    QString clientVici() const;
    QString clientLog() const;
    /// Where the client's charon lists the DNS servers it was given (its resolve plugin's file), as the
    /// tunnel host expects them; its path is known before up().
    QString clientDnsFile() const;
    QString responderLog() const;

    ClientState clientState() const;

private:
    QString m_dir;
    QProcess m_responder;
    QProcess m_client;
};

} // namespace kxtest
