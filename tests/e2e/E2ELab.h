#pragma once

// The whole tunnel stack inside the network lab: the fake web API in the
// server's namespace, keldrix-tunneld and the extension in the client's, one
// saved tunnel profile. Used by the end-to-end tests; run through in-lab.sh.

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/TunnelProviderManager.h"
#include "tests/e2e/lab/NetLab.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kxtest {

/// One request the fake web API received.
struct ApiRequest {
    QString method;
    QString path;
    QMap<QString, QString> query;
    QMap<QString, QString> headers; ///< names lower-cased
    QJsonObject body;
    double time = 0; ///< seconds, as the fake API logged it
};

class E2ELab {
public:
    /// The fake API's answers for a run: a working service unless changed.
    struct Answers {
        QString publicIP = QStringLiteral("198.51.100.7");
        QString serverIP; ///< the VPN server of the connection details: the lab's server
        QString accessID;
        QString accessPassword;
        QString profile;
        bool restart = true;
        int restartStatus = 200; ///< 401: unauthorized, also for the renewal
        bool endedService = false;
        QString serviceType = QStringLiteral("static");
        bool terminateAccepted = true;
        QString terminateCode = QStringLiteral("E1");
        QString terminateMessage = QStringLiteral("busy");
    };

    /// How the stack is laid out. The defaults are the tests': a bundle identifier of this run, one saved
    /// profile and a sealed token. The development service names the application's own bundle and leaves
    /// profiles and tokens to the application.
    struct Setup {
        QString bundleIdentifier; ///< empty: "net.kxe2e" + the lab's id
        bool saveProfile = true;
        QJsonArray routes; ///< more answers of the fake API, matched before the connection's own
    };

    explicit E2ELab(NetLab lab);
    E2ELab(NetLab lab, Setup setup);
    ~E2ELab();

    /// Brings the fake API and the tunnel host up and saves the profile. The host's personal (IKEv2)
    /// VPN drives the charon at `viciSocket`; by default a path in the lab where no charon listens. It
    /// reads the DNS servers of that charon's tunnels from `charonDnsFile` (by default a path in the lab).
    /// Returns an error text, or nothing on success.
    std::optional<QString> start(const QString &viciSocket = {}, const QString &charonDnsFile = {});

    void setAnswers(const Answers &answers);
    Answers defaultAnswers() const;
    /// Ready for the next run: the default answers as `change` alters them, no status file and an
    /// empty request log.
    void beginRun(const std::function<void(Answers &)> &change);

    /// The application's bundle identifier of this run and the shared directory's files.
    QString bundleIdentifier() const { return m_bundle; }
    QString sharedRoot() const { return QStringLiteral("/var/tmp/") + m_bundle; }
    /// This user's folder in it, where the token and status files lie.
    QString sharedDirectory() const;
    std::optional<QByteArray> statusFile() const;
    void writeStatusFile(const QByteArray &text) const;
    void removeStatusFile() const;
    /// Seals `token` into the token file as the application does.
    void writeToken(const QString &token);
    QByteArray keyBytes() const { return m_key; }

    kx::hostlink::TunnelProviderManager &manager() { return *m_manager; }
    kx::VPNStatus tunnelStatus();
    bool startTunnel();
    void stopTunnel();
    /// The provider's answer to one message, or nothing.
    std::optional<QByteArray> message(const QByteArray &request);
    bool waitForStatus(kx::VPNStatus status, std::chrono::milliseconds limit);

    QList<ApiRequest> requests() const;
    void clearRequests();

    /// Everything the host (and through it the extension and openvpn) wrote.
    QByteArray hostOutput() const;
    /// Processes in this namespace running `openvpn` or the extension.
    QList<qint64> tunnelProcesses() const;
    /// The extension's process, or 0 when none runs.
    qint64 extensionProcess() const;
    /// The host dies with its tunnel: the host is stopped first (so it cannot
    /// undo anything), then the extension and the host are killed with SIGKILL.
    void killHostWithItsTunnel();
    /// Starts the host again as start() did; false when it does not come up.
    bool restartHost();
    bool waitForNoTunnelProcesses(std::chrono::milliseconds limit) const;

    const NetLab &lab() const { return m_lab; }

private:
    NetLab m_lab;
    Setup m_setup;
    QString m_bundle;
    QByteArray m_key;
    QString m_extensionPath;
    QProcess m_host;
    std::unique_ptr<kx::hostlink::HostClient> m_client;
    std::shared_ptr<kx::hostlink::TunnelProviderManager> m_manager;
};

} // namespace kxtest
