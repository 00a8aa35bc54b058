// The start-up task's termination mark and the application-wide constants, with the real
// VPN control, a real store file and the session's keychain.
#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepositoryImpl.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/repository/SettingRepositoryImpl.h"
#include "app/repository/UserRepositoryImpl.h"
#include "app/state/AppState.h"
#include "shell/MainApp.h"
#include "tests/app/StoreFixture.h"
#include "tests/support/RunTask.h"
#include "tunnel/config/MainBundle.h"
#include "vpn/manager/VPNManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::runTask;

namespace {

struct Stored {
    QString subID;
    QString type;
};

TEST(StartupTaskTest, marksOnlyARunningDynamicServiceThatIsStored)
{
    struct Case {
        const char *name;
        std::optional<QString> current;
        std::optional<Stored> stored;
        bool marked;
    };
    const Case cases[] = {
        { "nothing running", std::nullopt, Stored { "S1", "dynamic" }, false },
        { "running, stored dynamic", "S1", Stored { "S1", "dynamic" }, true },
        { "running, stored static", "S1", Stored { "S1", "static" }, false },
        { "running, stored without type", "S1", Stored { "S1", "" }, false },
        { "running another sub-ID", "S2", Stored { "S1", "dynamic" }, false },
        { "running, nothing stored", "S1", std::nullopt, false },
        { "running without sub-ID", QString(), Stored { "", "dynamic" }, false },
    };
    QCoreApplication::setApplicationName(QStringLiteral("KELDRIX"));
    MainBundle::setIdentifier(QStringLiteral("net.ZORVENTIAL.KELDRIXforMac"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::StoreFile file;
        APIManager api;
        VPNManager vpn;
        URLSession session;
        auto keychain = std::make_shared<KeyChainRepositoryImpl>();
        AppManager manager(file.container, keychain, api, vpn);
        auto store = file.open();
        AppState state(std::make_shared<UserRepositoryImpl>(store), std::make_shared<SettingRepositoryImpl>(store));
        if (c.stored)
            runTask(manager.serviceRepository()->setService(ServiceModel(1, c.stored->subID, c.stored->type,
                "203.0.113.9", "", "", ServiceConnectType::connected, false, "", false)));
        if (c.current)
            vpn.setCurrent(CurrentVPN { VPNType::openVPN, *c.current, std::nullopt });

        MainApp app(manager, api, vpn, state, keychain, session);
        runTask(app.startupTask());
        EXPECT_EQ(vpn.isNeedTerminated(), c.marked);
        runTask(manager.flushKeychain());
    }
}

TEST(AppConstantsTest, pagesVersionAndBaseURL)
{
    EXPECT_EQ(AppConstants::paymentURL(), AppConstants::servicePaymentURL());
    EXPECT_EQ(AppConstants::homepageURL(), "https://" + AppConstants::webHost());
    EXPECT_EQ(AppConstants::signUpURL(), AppConstants::homepageURL() + "/signup");
    EXPECT_EQ(AppConstants::serviceBaseURL(), "https://adm." + AppConstants::webHost());

    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(AppConstants::versionText(), "ver. ");
    QCoreApplication::setApplicationVersion("1.0.0");
    EXPECT_EQ(AppConstants::versionText(), "ver. 1.0.0");

    struct Case {
        const char *value;
        const char *expected; // nullptr: refused, the service's own address
    };
    const Case cases[] = {
        { "", nullptr },
        { "https://127.0.0.1:8443", "https://127.0.0.1:8443" },
        { "https://127.0.0.1:8443/", "https://127.0.0.1:8443" },
        { "http://127.0.0.1:8080", nullptr },
        { "file:///etc/passwd", nullptr },
        { "https://user:pw@127.0.0.1", nullptr },
        { "127.0.0.1:8443", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        qputenv("KELDRIX_BASE_URL", c.value);
        QString refusal;
        const QString base = AppConstants::baseURL(&refusal);
        EXPECT_EQ(base, c.expected ? QString(c.expected) : AppConstants::serviceBaseURL());
        EXPECT_EQ(refusal.isEmpty(), c.expected != nullptr || !*c.value);
    }
    qunsetenv("KELDRIX_BASE_URL");
}

} // namespace
