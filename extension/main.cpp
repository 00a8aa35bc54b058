// net.ZORVENTIAL.KELDRIXforMac.systemextension: the packet-tunnel extension.
// Started by keldrix-tunneld with its link on an inherited descriptor; serves
// one tunnel and ends with it.

#include "extension/ExtensionHost.h"
#include "extension/ExtensionLog.h"
#include "extension/ExtensionMain/PacketTunnelProvider.h"
#include "platform/hostlink/PlatformError.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/device/DeviceID.h"
#include "tunnel/provider/PacketTunnelProvider.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace kx;

namespace {

/// Which provider class serves the tunnel; the tunnel module's unless the
/// installation names the extension's own sample provider.
const QString kProviderClassVariable = QStringLiteral("KELDRIX_PROVIDER_CLASS");
// Chosen only on an exact match with the variable's value; an unset, empty or different value
// selects the tunnel module's provider.
const QString kSampleProviderClass = QStringLiteral("ExtensionMain.PacketTunnelProvider");
/// Where the device identifier is read from; the system's sysfs unless set.
const QString kSysfsRootVariable = QStringLiteral("KELDRIX_SYSFS_ROOT");

// Adapts the tunnel module's provider to the host's Provider interface by forwarding each call;
// the start returns that provider's own task unchanged.
class TunnelModuleProvider : public ExtensionHost::Provider {
public:
    explicit TunnelModuleProvider(PacketTunnelPlatform &platform)
        : m_provider(platform)
    { }
    QCoro::Task<void> startTunnel(const QVariantMap &options) override { return m_provider.startTunnel(options); }
    void stopTunnel(int reason, std::function<void()> completion) override
    {
        m_provider.stopTunnel(reason, std::move(completion));
    }
    void handleAppMessage(const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion) override
    {
        m_provider.handleAppMessage(message, std::move(completion));
    }
    void sleep(std::function<void()> completion) override { m_provider.sleep(std::move(completion)); }
    void wake() override { m_provider.wake(); }
    // The uid and gid go to the provider's keychain as the owner of the files it writes.
    void setProfileOwner(uid_t uid, gid_t gid) override { m_provider.keychain.setFileOwner(FileOwner { uid, gid }); }

private:
    PacketTunnelProvider m_provider;
};

// Adapts the extension's own provider; its start is the task form, which ends only at the
// connected event.
class SampleProvider : public ExtensionHost::Provider {
public:
    explicit SampleProvider(PacketTunnelPlatform &platform)
        : m_provider(platform)
    { }
    QCoro::Task<void> startTunnel(const QVariantMap &options) override
    {
        return m_provider.startTunnelAndWait(options);
    }
    void stopTunnel(int reason, std::function<void()> completion) override
    {
        m_provider.stopTunnel(reason, std::move(completion));
    }
    void handleAppMessage(const QByteArray &message, std::function<void(std::optional<QByteArray>)> completion) override
    {
        m_provider.handleAppMessage(message, std::move(completion));
    }
    void sleep(std::function<void()> completion) override { m_provider.sleep(std::move(completion)); }
    void wake() override { m_provider.wake(); }
    // The profile owner is ignored for this provider.
    void setProfileOwner(uid_t, gid_t) override { }

private:
    ExtensionMain::PacketTunnelProvider m_provider;
};

} // namespace

int main(int argc, char **argv)
{
    // Must exist before applicationFilePath() is read and before exec() runs the loop.
    QCoreApplication app(argc, argv);
    // The executable is named after the extension's bundle identifier.
    MainBundle::setIdentifier(QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    // When unset or empty, the device-ID sysfs root keeps its default.
    const QString sysfsRoot = qEnvironmentVariable(kSysfsRootVariable.toLatin1().constData());
    if (!sysfsRoot.isEmpty())
        setDeviceIDSysfsRoot(sysfsRoot);

    // Built before either provider because each provider's constructor takes it as its
    // PacketTunnelPlatform.
    ExtensionHost host;
    std::unique_ptr<ExtensionHost::Provider> provider;
    if (qEnvironmentVariable(kProviderClassVariable.toLatin1().constData()) == kSampleProviderClass)
        provider = std::make_unique<SampleProvider>(host);
    else
        provider = std::make_unique<TunnelModuleProvider>(host);
    // A PlatformError from attach is logged as "identifier: message" and ends the process with
    // status 1 before the event loop starts.
    try {
        host.attach(std::move(provider));
    } catch (const PlatformError &error) {
        qCCritical(lcExtension).noquote() << MainBundle::identifier() + QStringLiteral(": ") + error.message();
        return 1;
    }
    // Runs until the event loop is told to quit.
    return app.exec();
}
