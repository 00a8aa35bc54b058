// The start-up on a desktop whose keyring does not answer, against the real tunnel host: a tunnel that an
// earlier run left up shows at once, without waiting for the keyring.
#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/manager/AppManager.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "app/state/VPNAttemptState.h"
#include "platform/async/Detach.h"
#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/Protocol.h"
#include "shell/MainApp.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tunnel/config/MainBundle.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/manager/VPNManager.h"

#include <QPointer>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;
using kxtest::spinUntil;

namespace {

// The provider identifier is the bundle identifier plus a suffix, so the provider the host serves
// belongs to the bundle identifier set on MainBundle further down.
const QString kBundle = QStringLiteral("net.kxtest.app");
const QString kProvider = kBundle + QStringLiteral(".systemextension");

// The flag turns true only once loadKeychain's await has returned, so while it stays false the
// keyring has not answered; the shared pointer keeps the flag alive for the coroutine as long as
// it runs.
QCoro::Task<void> readKeyring(AppManager &manager, std::shared_ptr<bool> answered)
{
    co_await manager.loadKeychain();
    *answered = true;
}

TEST(StuckKeyringStartupTest, ATunnelLeftUpShowsWhileTheKeyringHasNotAnswered)
{
    // Without this variable the case is skipped, because it only means something under the script
    // named in the message.
    if (!qEnvironmentVariableIsSet("KELDRIX_SILENT_SECRET_SERVICE"))
        GTEST_SKIP() << "run through tests/support/with-silent-secret-service.sh";
    // The host is made first, so it outlives every application object made in the inner block.
    kxtest::HostFixture host;
    host.addProvider(
        kProvider, { QStringLiteral("--reply"), QStringLiteral("{\"connecting\":{\"step\":\"done\",\"count\":0}}") });
    ASSERT_TRUE(host.start()) << "keldrix-tunneld did not come up";
    // The variable points the shared host client at this fixture's socket; the assertion after it
    // proves the client picked it up, so the app cannot reach any other host.
    qputenv(hostlink::kSocketPathVariable.toLatin1().constData(), host.socketPath().toUtf8());
    ASSERT_EQ(hostlink::HostClient::shared().socketPath(), host.socketPath());
    MainBundle::setIdentifier(kBundle);
    // An earlier run's tunnel, still up.
    const auto earlier = host.saveProfile(kProvider);
    // The tunnel is started and awaited as connected before any application object exists, as a
    // run before this one would have left it.
    runTask(earlier->connection().startVPNTunnel());
    ASSERT_TRUE(spinUntil([&] { return earlier->connection().status() == VPNStatus::connected; }));

    {
        // These objects live only in this block, so they are destroyed in reverse order of making,
        // all before the earlier tunnel is stopped below.
        kxtest::StoreFile file;
        APIManager api;
        VPNManager vpn;
        URLSession session;
        auto keychain = std::make_shared<KeyChainRepositoryImpl>();
        AppManager manager(file.container, keychain, api, vpn);
        auto store = file.open();
        AppState state(std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
        APIConnectWebApi connectApi(api);
        VPNAttemptState attempts(vpn,
            std::make_unique<ConnectVPN>(vpn, connectApi, [] { return std::optional<QString>(); }),
            manager.serviceRepository());
        MainApp app(manager, api, vpn, state, attempts, keychain, session);

        // As after the window's first frame: the keyring's read, then the start-up task.
        const auto answered = std::make_shared<bool>(false);
        detach(&manager, readKeyring(manager, answered), "keyring read");
        detach(&app, app.startupTask(), "start-up task");
        // The tunnel counts as shown once the VPN manager has a current entry with this subID.
        ASSERT_TRUE(spinUntil([&] { return vpn.current() && vpn.current()->subID == QStringLiteral("S1"); }));
        // At that moment the keyring read, detached first, must still be pending.
        EXPECT_FALSE(*answered) << "the tunnel showed only once the keyring had answered";
        EXPECT_EQ(vpn.vpnStatus(), VPNStatus::connected);
        // The keyring's request ends before the objects it reports to go.
        EXPECT_TRUE(spinUntil([&] { return *answered; }, std::chrono::seconds(30)));
        // The wait gives the detached tasks up to 15 seconds to finish before their objects go;
        // its result is not checked.
        spinUntil([] { return runningDetachedTasks().isEmpty(); }, std::chrono::seconds(15));
    }
    // Stopping the tunnel and clearing the bundle identifier leave nothing for later tests.
    runTask(earlier->connection().stopVPNTunnel());
    MainBundle::setIdentifier(QString());
}

} // namespace
