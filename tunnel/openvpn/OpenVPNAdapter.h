#pragma once

#include "tunnel/openvpn/OpenVPNAdapterDelegate.h"
#include "tunnel/openvpn/OpenVPNAdapterPacketFlow.h"
#include "tunnel/openvpn/OpenVPNConfiguration.h"
#include "tunnel/openvpn/OpenVPNManagementParser.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTemporaryDir;

namespace kx {

/// The OpenVPN engine: Debian's openvpn 2.6 as a child process, driven only
/// through its management interface on a private Unix socket. The profile goes
/// through OpenVPNProfileFilter first and reaches openvpn through a memory
/// file; credentials are answered at the password prompts and never logged.
///
/// Events, errors, log lines and the tunnel's network settings reach the
/// delegate on the adapter's thread. "Connected" is reported only once the
/// delegate has applied the settings of the current tunnel.
class OpenVPNAdapter : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString program = QStringLiteral("openvpn");
        QString deviceName = QStringLiteral("kxtun0");
        /// Where the private directory of the management socket is made.
        QString runtimeDirectory = QStringLiteral("/run");
        std::chrono::milliseconds settingsTimeout { 30000 };
        std::chrono::milliseconds exitGrace { 5000 };
    };

    explicit OpenVPNAdapter(OpenVPNAdapterDelegate *delegate, QObject *parent = nullptr)
        : OpenVPNAdapter(delegate, Options {}, parent)
    { }
    OpenVPNAdapter(OpenVPNAdapterDelegate *delegate, Options options, QObject *parent = nullptr);
    ~OpenVPNAdapter() override;

    /// Throws OpenVPNAdapterError (configurationRefused) for a profile that is not allowed.
    OpenVPNConfigurationEvaluation applyConfiguration(const OpenVPNConfiguration &configuration);
    /// Throws OpenVPNAdapterError (credentialsRefused) for credentials that cannot be sent.
    void provideCredentials(const OpenVPNCredentials &credentials);
    /// Starts openvpn with the applied configuration; the outcome arrives as events and errors.
    void connect(OpenVPNAdapterPacketFlow *packetFlow);
    void reconnect(std::chrono::milliseconds interval);
    void pause(const QString &reason);
    void resume();
    /// Asks openvpn to end; after the grace period its process group is killed.
    void disconnect();

    bool isRunning() const;
    qint64 processId() const;

signals:
    /// The openvpn process has ended (after the disconnected event).
    void finished();

private:
    void onNewConnection();
    void onManagementReadable();
    void drainManagement();
    void handleManagementLine(QByteArray line);
    void onProcessOutput();
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    void handle(const OpenVPNManagementMessage &message);
    void handleState(const QString &state, const QString &description);
    void handleTunnelUp(const QMap<QString, QString> &environment);
    void send(const QByteArray &command);
    void fail(OpenVPNAdapterError::Code code, const QString &message);
    void reportConnectedIfReady();
    void cleanUp();

    OpenVPNAdapterDelegate *m_delegate;
    Options m_options;
    std::optional<QByteArray> m_profile;
    OpenVPNConfiguration m_configuration;
    std::optional<OpenVPNCredentials> m_credentials;
    OpenVPNAdapterPacketFlow *m_packetFlow = nullptr;

    QProcess *m_process = nullptr;
    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    QLocalServer *m_server = nullptr;
    QPointer<QLocalSocket> m_management;
    OpenVPNManagementParser m_parser;
    int m_profileFd = -1;
    QStringList m_earlyOutput;

    QTimer m_connectTimer;
    QTimer m_settingsTimer;
    QTimer m_killTimer;
    QTimer m_reconnectTimer;
    quint64 m_tunnelGeneration = 0;
    bool m_settingsApplied = false;
    bool m_engineConnected = false;
    bool m_connectedReported = false;
    bool m_paused = false;
    bool m_pauseReported = false;
    QString m_pauseReason;
    bool m_stopping = false;
    bool m_fatalReported = false;
    bool m_notificationsOn = false;
};

} // namespace kx
