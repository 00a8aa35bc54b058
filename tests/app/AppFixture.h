#pragma once

// The application layer over a real SQLite file, the Secret Service of the test
// session, a token folder of its own, the fake web API, and a fake of the VPN
// control on the virtual clock.

#include "api/facade/APIManager.h"
#include "api/models/session/ConnectModel.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/TokenFileFolder.h"
#include "app/manager/AppManager.h"
#include "app/usecase/SystemExtensionControl.h"
#include "platform/async/Clock.h"
#include "tests/api/facade/FakeApiSuite.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/KeychainStorage.h"
#include "vpn/connect/VPNControl.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <unistd.h>

namespace kxtest {

/// The VPN control as the use cases see it: every wait is on the shared (virtual) clock.
class FakeVPN : public kx::VPNControl, public kx::SystemExtensionControl {
public:
    int disconnects = 0;
    int installs = 0;
    bool needTerminated = false;
    bool launchSysex = false;
    /// When set, an activation answers this long after it was submitted.
    std::optional<kx::Duration> activationTakes;
    bool activationSucceeds = true;
    std::vector<std::optional<QByteArray>> loadedKeys;
    std::vector<kx::CancelToken> connectTokens;

    QCoro::Task<void> disconnect() override
    {
        ++disconnects;
        // Both passes of the real one: stop and remove, then a short pause, for each kind.
        co_await kx::Clock::shared().sleep(std::chrono::milliseconds(400));
    }
    QCoro::Task<void> stopForQuit(kx::VPNType) override { co_return; }
    QCoro::Task<void> load(
        bool, kx::ConnectModel, QString, std::optional<QByteArray> cryptionKey, kx::CancelToken) override
    {
        loadedKeys.push_back(cryptionKey);
        co_return;
    }
    QCoro::Task<void> connect(bool, kx::CancelToken token) override
    {
        connectTokens.push_back(token);
        // The tunnel comes up only for the test's say: the attempt waits here until cancelled.
        if (!token.isCancelled() && token.source())
            co_await qCoro(token.source(), &kx::CancelSource::cancelled);
        token.check();
    }
    QCoro::Task<std::optional<kx::OpenVPNMessageResponse>> openVPNMessage(
        kx::OpenVPNMessageRequest, kx::CancelToken) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<kx::VPNStatus>> getStatus(bool) override { co_return kx::VPNStatus::disconnected; }
    QCoro::Task<void> stopAndRemove(bool) override { co_return; }
    bool isNeedTerminated() const override { return needTerminated; }
    void setIsNeedTerminated(bool on) override { needTerminated = on; }
    bool isDebugMode() const override { return false; }

    void installSystemExtension() override
    {
        ++installs;
        if (!activationTakes)
            return;
        [](FakeVPN *self, kx::Duration after, bool ok) -> QCoro::Task<void> {
            co_await kx::Clock::shared().sleep(after);
            self->launchSysex = ok;
        }(this, *activationTakes, activationSucceeds);
    }
    bool isLaunchSysex() const override { return launchSysex; }
};

class AppFixture : public FakeApiSuite {
protected:
    static inline const QString bundleID = QStringLiteral("net.ZORVENTIAL.KELDRIXforMac");

    kx::VirtualClock clock { true };
    kx::ScopedClock scopedClock { clock };
    QTemporaryDir tokenBase;
    StoreFile file;
    FakeVPN vpn;
    kx::APIManager api;
    std::shared_ptr<kx::KeyChainRepositoryImpl> keychain = std::make_shared<kx::KeyChainRepositoryImpl>();
    std::unique_ptr<kx::AppManager> manager;
    QStringList folderRequests; // the application identifiers the "tunnel host" was asked to make a folder for

    void SetUp() override
    {
        FakeApiSuite::SetUp();
        s_api->setRoutes({});
        QCoreApplication::setApplicationName(QStringLiteral("KELDRIX"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
        kx::MainBundle::setIdentifier(bundleID);
        kx::setTokenFileBaseDirectory(tokenBase.path());
        // Stands in for the tunnel host: makes the caller's folder as the host would (0700).
        kx::setSharedDirectoryRequest([this](QString identifier) -> QCoro::Task<QString> {
            folderRequests << identifier;
            const QString folder = kx::tokenFileFolder()->path();
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            co_return folder;
        });
        keychain->deleteToken();
        keychain->deleteCryptionKey();
        keychain->deleteTokenFile();
        manager = std::make_unique<kx::AppManager>(file.container, keychain, api, vpn);
        api.initialize(s_api->baseURL().toString(), std::nullopt, std::nullopt, *s_session, kx::OSPlatform::macOS,
            false, *manager);
    }
    void TearDown() override
    {
        runTask(manager->flushKeychain());
        kx::setTokenFileBaseDirectory(kx::KeychainStorage::defaultBaseDirectory);
        kx::setSharedDirectoryRequest({});
    }

    QString tokenPath() const
    {
        return tokenBase.filePath(
            bundleID + QLatin1Char('/') + QString::number(::geteuid()) + QStringLiteral("/packet-tunnel.data"));
    }
    /// The token file as the extension opens it with `key`.
    std::optional<QString> extensionReads(const QByteArray &key) const
    {
        kx::KeychainStorage storage;
        storage.initialize(QStringLiteral("KELDRIX"), bundleID, key, false);
        storage.setBaseDirectory(tokenBase.path());
        return storage.getRefreshToken();
    }
    int count(const QString &method, const QString &path) const
    {
        int n = 0;
        for (const auto &request : s_api->requests())
            n += request.method == method && request.path == path;
        return n;
    }
};

} // namespace kxtest
