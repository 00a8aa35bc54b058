#pragma once

// The ground of a view-model test: the fake web API (real HTTPS), the local store in a
// fresh SQLite file, the test session's Secret Service, a token folder of its own, the
// application's state, the application's connect attempt (a real one, over the VPN control fake), the
// VPN control fake, the VPN reset fake and the virtual clock. Notifications posted
// meanwhile are recorded in order.

#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/keychain/TokenFileFolder.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/state/VPNAttemptState.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "platform/async/NotificationCenter.h"
#include "screens/base/ViewModel.h"
#include "tests/api/facade/FakeApiSuite.h"
#include "tests/app/StoreFixture.h"
#include "tests/screens/support/FakeReset.h"
#include "tests/screens/support/FakeVPNControl.h"
#include "tests/support/RunTask.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/KeychainStorage.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectVPN.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaEnum>

namespace kx {
/// gtest prints a popup case by name where a comparison of cases fails.
inline void PrintTo(PopupType::Kind kind, std::ostream *out)
{
    *out << QMetaEnum::fromType<PopupType::Kind>().valueToKey(int(kind));
}
} // namespace kx

namespace kxtest {

/// How a popup appears in `NotificationLog::names()`: by its case's name, so a
/// failure reads "Push_Popup:failConnect" rather than a position in the catalogue.
inline QString popupName(kx::PopupType::Kind kind)
{
    return QStringLiteral("Push_Popup:")
        + QLatin1String(QMetaEnum::fromType<kx::PopupType::Kind>().valueToKey(int(kind)));
}

/// Every notification posted while it lives, in order.
class NotificationLog : public QObject {
public:
    NotificationLog()
    {
        QObject::connect(&kx::NotificationCenter::shared(), &kx::NotificationCenter::posted, this,
            [this](const kx::Notification &notification) { posted.push_back(notification); });
    }
    std::vector<kx::Notification> posted;

    /// The names, popups shown as "Push_Popup:<case>" ("Push_Popup:noReceipt"; "Push_Popup:close" for a close),
    /// notices as "Push_Notice:<case>".
    QStringList names() const
    {
        QStringList out;
        for (const auto &n : posted) {
            if (n.name == kx::AppNotification::pushNotice) {
                out << QStringLiteral("Push_Notice:")
                        + QLatin1String(QMetaEnum::fromType<kx::PopupType::Kind>().valueToKey(
                            int(kx::AppNotification::popup(n).kind())));
            } else if (n.name == kx::AppNotification::pushPopup) {
                const auto popup = kx::AppNotification::popup(n);
                out << (popup.kind() == kx::PopupType::Kind::empty ? QStringLiteral("Push_Popup:close")
                                                                   : popupName(popup.kind()));
            } else {
                out << n.name;
            }
        }
        return out;
    }
    /// The popups and notices posted, closes included (as `empty`).
    std::vector<kx::PopupType> popups() const
    {
        std::vector<kx::PopupType> out;
        for (const auto &n : posted)
            if (n.name == kx::AppNotification::pushPopup || n.name == kx::AppNotification::pushNotice)
                out.push_back(kx::AppNotification::popup(n));
        return out;
    }
    std::vector<kx::PopupType::Kind> popupKinds() const
    {
        std::vector<kx::PopupType::Kind> out;
        for (const auto &p : popups())
            out.push_back(p.kind());
        return out;
    }
    int count(const QString &name) const
    {
        int n = 0;
        for (const auto &note : posted)
            n += note.name == name;
        return n;
    }
    void clear() { posted.clear(); }
};

class ScreenFixture : public FakeApiSuite {
protected:
    static inline const QString bundleID = QStringLiteral("net.ZORVENTIAL.KELDRIXforMac");

    kx::VirtualClock clock { true };
    kx::ScopedClock scopedClock { clock };
    QTemporaryDir tokenBase;
    StoreFile file;
    FakeVPNControl vpn;
    /// The settings screen's VPN reset.
    FakeReset reset;
    kx::APIManager api;
    std::shared_ptr<kx::KeyChainRepositoryImpl> keychain = std::make_shared<kx::KeyChainRepositoryImpl>();
    std::unique_ptr<kx::AppManager> manager;
    std::unique_ptr<kx::AppState> state;
    kx::APIConnectWebApi connectApi { api };
    /// The application's one connect attempt, in use as the shared one while the test runs.
    std::unique_ptr<kx::VPNAttemptState> attempts;
    NotificationLog log;

    void SetUp() override
    {
        FakeApiSuite::SetUp();
        s_api->setRoutes({});
        QCoreApplication::setApplicationName(QStringLiteral("KELDRIX"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.0"));
        kx::MainBundle::setIdentifier(bundleID);
        kx::setTokenFileBaseDirectory(tokenBase.path());
        // Stands in for the tunnel host, which makes the caller's shared folder (0700).
        kx::setSharedDirectoryRequest([](QString) -> QCoro::Task<QString> {
            const QString folder = kx::tokenFileFolder()->path();
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            co_return folder;
        });
        keychain->deleteToken();
        keychain->deleteCryptionKey();
        keychain->deleteTokenFile();
        keychain->setToken(QStringLiteral("R1"));
        manager = std::make_unique<kx::AppManager>(file.container, keychain, api, vpn);
        api.initialize(s_api->baseURL().toString(), QStringLiteral("A1"), QStringLiteral("R1"), *s_session,
            kx::OSPlatform::macOS, false, *manager);
        attempts = std::make_unique<kx::VPNAttemptState>(vpn,
            std::make_unique<kx::ConnectVPN>(
                vpn, connectApi, [] { return std::optional<QString>(QStringLiteral("00:11:22:33:44:55")); }),
            manager->serviceRepository());
        kx::VPNAttemptState::setShared(attempts.get());
        state = std::make_unique<kx::AppState>(manager->userRepository(), manager->settingRepository());
        ASSERT_TRUE(spinUntil([&] { return !state->isLoading(); }));
        state->setRootView(kx::RootStatus::navigation);
    }
    void TearDown() override
    {
        // The attempt works on the fake control and this fixture's API: it ends before they go.
        attempts->vpn().cancel();
        EXPECT_TRUE(spinUntil([&] { return !attempts->isRunning(); })) << "the attempt did not end";
        // A screen's detached work (a reload after a failed connect, say) may still wait on an
        // answer of this fixture's API manager: the manager must outlive it.
        spinUntil([] { return kx::runningDetachedTasks().isEmpty(); }, std::chrono::seconds(5));
        state.reset();
        attempts.reset();
        runTask(manager->flushKeychain());
        kx::setTokenFileBaseDirectory(kx::KeychainStorage::defaultBaseDirectory);
        kx::setSharedDirectoryRequest({});
    }

    kx::ViewModelShared shared()
    {
        return kx::ViewModelShared { *manager, *state, api, vpn, keychain, reset, *attempts };
    }

    /// Lets queued work run without moving the clock further than it must.
    static void settle(int rounds = 20)
    {
        for (int i = 0; i < rounds; ++i)
            QCoreApplication::processEvents();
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
