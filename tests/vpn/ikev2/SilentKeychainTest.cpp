// Keychain requests against a Secret Service that is activatable but never answers: each one fails with the
// keychain's time-out error once its time-out passes, and the event loop keeps running meanwhile.
#include "platform/hostlink/HostClient.h"
#include "platform/keychain/KeychainWorker.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "tests/support/RunTask.h"
#include "tests/vpn/ikev2/TestCertificate.h"
#include "vpn/ikev2/IKEv2VPNService.h"
#include "vpn/ikev2/PersonalVPNManager.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kx;
using namespace std::chrono_literals;

namespace {

class SilentKeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("KELDRIX_SILENT_SECRET_SERVICE"))
            GTEST_SKIP() << "run through tests/support/with-silent-secret-service.sh";
        keychain::KeychainWorker::shared().resetNotAnswering();
        keychain::KeychainWorker::shared().setTimeout(limit);
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
        ticker.start(20);
    }

    void TearDown() override
    {
        // Let the stuck request run out (the bus gives up on the activation after a few seconds), so that the
        // process does not end with the keychain thread still inside libsecret.
        keychain::KeychainWorker::shared().waitForDone();
        keychain::KeychainWorker::shared().resetNotAnswering();
        keychain::KeychainWorker::shared().setTimeout(keychain::KeychainWorker::defaultTimeout);
    }

    // Runs `task` and expects the keychain's time-out error, with the loop turning while it waited.
    template <typename T> void expectTimeOut(QCoro::Task<T> task)
    {
        const int ticksBefore = ticks;
        try {
            kxtest::runTask(std::move(task), 20s);
            FAIL() << "the request succeeded against a silent Secret Service";
        } catch (const PlatformError &e) {
            EXPECT_TRUE(e.is(keychain::KeychainErrorDomain, keychain::statusNumber(keychain::KeychainStatus::TimedOut)))
                << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
        // The 20 ms ticker ran all along: nothing held the event loop while the keychain was silent.
        EXPECT_GT(ticks - ticksBefore, 10);
    }

    static constexpr std::chrono::milliseconds limit { 600 };
    // A request that timed out still runs on the keychain thread: what it uses lives until TearDown drained it.
    keychain::SecretServiceKeychain secrets;
    QTimer ticker;
    int ticks = 0;
};

TEST_F(SilentKeychainTest, aLookupEndsInTheTimeOutError)
{
    std::function<keychain::KeychainStatus()> lookup = [this] {
        keychain::KeychainAttributes query;
        query.itemClass = keychain::KeychainItemClass::GenericPassword;
        query.service = QStringLiteral("net.ZORVENTIAL.KELDRIXforMac");
        keychain::KeychainItem item;
        return secrets.find(query, &item);
    };
    expectTimeOut(keychain::KeychainWorker::shared().run(std::move(lookup)));
}

TEST_F(SilentKeychainTest, afterATimeOutNothingMoreRunsBehindTheStuckRequest)
{
    keychain::KeychainWorker &worker = keychain::KeychainWorker::shared();
    std::function<keychain::KeychainStatus()> lookup = [this] {
        keychain::KeychainItem item;
        return secrets.find(keychain::KeychainAttributes {}, &item);
    };
    auto ran = std::make_shared<std::atomic<int>>(0);
    std::function<void()> count = [ran] { ++*ran; };
    auto stuck = worker.run(std::move(lookup));
    // Queued behind the request before it timed out: dropped, not run once the request returns.
    ASSERT_TRUE(worker.submit(count));
    expectTimeOut(std::move(stuck));
    EXPECT_TRUE(worker.isNotAnswering());

    // Asked after the time-out: refused on the spot, the keyring counts as gone for the run.
    EXPECT_THROW(kxtest::runTask(worker.run(count)), PlatformError);
    EXPECT_FALSE(worker.submit(count));
    worker.waitForDone();
    EXPECT_EQ(*ran, 0);
}

TEST_F(SilentKeychainTest, anIKEv2LoadEndsInTheTimeOutError)
{
    // The load installs the certificate and the password first: it fails there, before it asks the host.
    QTemporaryDir dir;
    hostlink::HostClient client(dir.filePath("no-host.sock"));
    PersonalVPNManager manager(client, secrets);
    const auto config = IKEv2Config::make("net.ZORVENTIAL.KELDRIXforMac", "S1", "203.0.113.7", "192.0.2.1", "alice",
        "pw", QString::fromLatin1(kxtest::makeCertificatePEM(QStringLiteral("Silent CA"))));
    ASSERT_TRUE(config);
    IKEv2VPNService service(std::nullopt, false, false, &manager, secrets);
    expectTimeOut(service.load(*config));
}

} // namespace
