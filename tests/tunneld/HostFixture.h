#pragma once

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/TunnelProviderManager.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kxtest {

/// Runs the real keldrix-tunneld on a temporary socket, profile directories and
/// provider registry, with a short on-demand back-off, and registers scripted
/// providers under bundle identifiers of the test's choosing.
class HostFixture {
public:
    HostFixture();
    ~HostFixture();

    /// Registers the scripted provider with `arguments` under `bundleIdentifier`.
    void addProvider(const QString &bundleIdentifier, const QStringList &arguments = {});
    /// Every call the providers of `bundleIdentifier` logged, in order.
    QList<QJsonObject> calls(const QString &bundleIdentifier) const;
    QList<QJsonObject> calls(const QString &bundleIdentifier, const QString &call) const;

    /// Starts the host; false when it did not come up.
    bool start(const QStringList &extraArguments = {});
    void stop();
    /// True while the host process runs; a crash shows as false.
    bool running() const { return m_host.state() == QProcess::Running; }

    QString root() const { return m_dir.path(); }
    QString socketPath() const { return m_dir.path() + QStringLiteral("/run/tunneld.sock"); }
    QString profileDirectory() const { return m_dir.path() + QStringLiteral("/profiles"); }
    QString providerDirectory() const { return m_dir.path() + QStringLiteral("/providers"); }
    qint64 hostPid() const { return m_host.processId(); }
    kx::hostlink::HostClient &client() { return *m_client; }

    /// A saved profile of the scripted provider `bundleIdentifier`.
    std::shared_ptr<kx::hostlink::TunnelProviderManager> saveProfile(
        const QString &bundleIdentifier, bool onDemand = false);

    static QString hostExecutable();
    static QString providerExecutable();
    static QString probeExecutable();

private:
    QTemporaryDir m_dir;
    QProcess m_host;
    std::unique_ptr<kx::hostlink::HostClient> m_client;
};

} // namespace kxtest
