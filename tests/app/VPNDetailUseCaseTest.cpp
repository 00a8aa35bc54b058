// The VPN detail use case: keys and token file for each connect, the session report at
// disconnect, and the reconnect branches, against the fake web API and a fake VPN control.
#include "app/usecase/VPNDetailUseCase.h"

#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "app/keychain/KeyringTrouble.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/state/VPNAttemptState.h"
#include "app/usecase/AccountUseCase.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/KeychainWorker.h"
#include "tests/app/AppFixture.h"
#include "tunnel/storage/SealedBox.h"
#include "vpn/connect/APIConnectWebApi.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/crypto/CryptionManager.h"

#include <QSemaphore>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::Reply;
using kxtest::Route;
using kxtest::runTask;

namespace {

// Used both for the report's route and for counting report requests, so the route and the counts
// always name the same path.
const QString terminatedPath = QStringLiteral("/api/v2/app/terminated");

// Builds the connect chain on the fixture's VPN control, web API and keychain: a ConnectVPN inside
// a VPNAttemptState, and the use case holding that state by reference. The fixture, not the use
// case, owns the attempt state, so a test can drop the use case while the attempt runs on.
class VPNDetailUseCaseTest : public kxtest::AppFixture {
protected:
    APIConnectWebApi connectApi { api };
    std::unique_ptr<VPNAttemptState> attempts;
    std::unique_ptr<VPNDetailUseCase> useCase;

    void SetUp() override
    {
        AppFixture::SetUp();
        // The lambda returns one fixed value, so every attempt in every test is given the same
        // one.
        auto attempt
            = std::make_unique<ConnectVPN>(vpn, connectApi, [] { return std::optional<QString>("00:11:22:33:44:55"); });
        // The use case takes `*attempts` by reference, so `attempts` must outlive `useCase`;
        // TearDown resets them in that order.
        attempts = std::make_unique<VPNAttemptState>(vpn, std::move(attempt), manager->serviceRepository());
        useCase = std::make_unique<VPNDetailUseCase>(api, vpn, vpn, keychain, *attempts, manager->serviceRepository());
        // The stored refresh token the tests expect to read back out of the sealed token file, for
        // example `extensionReads(key) == "R1"`.
        keychain->setToken(QStringLiteral("R1"));
        // Each test starts with a successful report; a test that needs a failing one calls
        // `answer(500)`, which sets all three routes again.
        answer(200);
    }
    void TearDown() override
    {
        // The attempt works on the fake VPN control: let it end before the fixture goes.
        attempts->vpn().cancel();
        // EXPECT rather than ASSERT, so the resets below still run when the attempt fails to stop
        // in time.
        EXPECT_TRUE(kxtest::spinUntil([&] { return !attempts->isRunning(); }));
        useCase.reset();
        attempts.reset();
        AppFixture::TearDown();
    }
    // The attempt's terminate request and connection details, and the session report with `terminated`.
    void answer(int terminated)
    {
        s_api->setRoutes({ Route::on("POST", "/api/v2/app/terminate")
                               .reply(200, R"({"status":true,"data":{"code":"0","message":"ok"}})"),
            Route::on("POST", "/api/v2/app/connect")
                .reply(200,
                    R"({"status":true,"data":{"pip":"198.51.100.7","sip":"10.0.0.1","aid":"user","apw":"pass","cert":"CERT"}})"),
            Route::on("POST", terminatedPath)
                .reply(
                    terminated, terminated == 200 ? QByteArray() : QByteArray(R"({"code":"E","message":"down"})")) });
    }
    // A service named "S1", the same name every test passes as the service to connect or
    // disconnect, with a disconnected connect type.
    static ServiceModel service()
    {
        return ServiceModel(1, QStringLiteral("S1"), QStringLiteral("static"), QString(), QString(),
            QStringLiteral("normal"), ServiceConnectType::disconnected, false, QString(), false);
    }
    // Waits on the number of connect tokens the VPN control has recorded, using `>=` so a second
    // connect can wait for 2 after the first reached 1. A failed ASSERT here leaves only this
    // helper; the test goes on and its own checks then fail.
    void waitForLoad(size_t count)
    {
        ASSERT_TRUE(kxtest::spinUntil([&] { return vpn.connectTokens.size() >= count; }))
            << "attempt did not reach connect";
    }
};

// An IKEv2 connect hands the VPN control an empty key (`loadedKeys[0]` is unset), stores no
// encryption key and writes no token file.
TEST_F(VPNDetailUseCaseTest, IKEv2ConnectMakesNoKeyAndLeavesTheTokenFileAlone)
{
    runTask(useCase->connect(VPNType::ikev2, QStringLiteral("S1"), service()));
    waitForLoad(1);
    ASSERT_EQ(vpn.loadedKeys.size(), 1u);
    EXPECT_FALSE(vpn.loadedKeys[0]);
    EXPECT_FALSE(keychain->getCryptionKey());
    EXPECT_FALSE(QFileInfo::exists(tokenPath()));
}

TEST_F(VPNDetailUseCaseTest, EachOpenVPNConnectSealsTheTokenWithANewKeyAndReplacesTheAttempt)
{
    runTask(useCase->connect(VPNType::openVPN, QStringLiteral("S1"), service()));
    waitForLoad(1);
    const auto firstKey = vpn.loadedKeys.at(0);
    ASSERT_TRUE(firstKey);
    // A 32-byte key is expected for each OpenVPN connect.
    EXPECT_EQ(firstKey->size(), 32);
    EXPECT_EQ(keychain->getCryptionKey(), firstKey);
    EXPECT_EQ(extensionReads(*firstKey), QStringLiteral("R1"));
    // The tunnel host was asked for the caller's folder before the file went into it.
    EXPECT_EQ(folderRequests, QStringList { bundleID });

    // A second connect on the same service must seal the file again with a fresh key and cancel
    // the first attempt's connect.
    runTask(useCase->connect(VPNType::openVPN, QStringLiteral("S1"), service()));
    waitForLoad(2);
    const auto secondKey = vpn.loadedKeys.at(1);
    ASSERT_TRUE(secondKey);
    EXPECT_NE(secondKey, firstKey);
    EXPECT_EQ(extensionReads(*secondKey), QStringLiteral("R1"));
    // The first key no longer opens the file once it has been sealed again with the second.
    EXPECT_FALSE(extensionReads(*firstKey));
    EXPECT_TRUE(vpn.connectTokens[0].isCancelled());
    EXPECT_FALSE(vpn.connectTokens[1].isCancelled());
}

// The keyring stops answering mid-run (a request outlived the worker's bound): what needs no keyring goes on
// from memory, an OpenVPN connect is refused with the keyring's reason, and nothing reaches the keyring
// later, not even writes that were queued.
TEST_F(VPNDetailUseCaseTest, AKeyringThatStopsAnsweringLeavesTheRestOfTheRunWorking)
{
    // The worker is shared by the whole test run, so its timeout and not-answering state outlive
    // this test unless the guard below puts them back.
    keychain::KeychainWorker &worker = keychain::KeychainWorker::shared();
    manager->saveRefreshToken(QStringLiteral("R1"));
    // The keyring holds R1 before it stalls; the last check shows it still holds R1 afterwards.
    runTask(manager->flushKeychain());
    // With no permits, `stuck` blocks the worker thread on `acquire` until the gate is released.
    auto gate = std::make_shared<QSemaphore>();
    const auto stuck = [gate] { gate->acquire(); };
    // Whatever fails below, the next test starts with a keyring that answers.
    const std::shared_ptr<void> answering(nullptr, [&worker, gate](void *) {
        // The gate is released first; otherwise `waitForDone` would wait forever on the blocked
        // request.
        gate->release();
        worker.waitForDone();
        worker.resetNotAnswering();
        worker.setTimeout(keychain::KeychainWorker::defaultTimeout);
    });
    // A 200 ms bound makes the stuck request time out quickly instead of after the default
    // timeout.
    worker.setTimeout(std::chrono::milliseconds(200));
    auto stalled = worker.run(stuck);
    manager->saveRefreshToken(QStringLiteral("R2")); // queued behind the stuck request
    // The stuck request outlives the bound, so its task throws PlatformError and the worker marks
    // itself as not answering.
    EXPECT_THROW(runTask(std::move(stalled)), PlatformError);
    ASSERT_TRUE(worker.isNotAnswering());
    EXPECT_EQ(manager->keyringTrouble(), KeyringTrouble::notAnswering);

    // R2 is read from memory even though its write never reached the keyring, and R3 is taken the
    // same way.
    EXPECT_EQ(manager->getRefreshToken(), QStringLiteral("R2"));
    manager->saveRefreshToken(QStringLiteral("R3"));
    EXPECT_EQ(manager->getRefreshToken(), QStringLiteral("R3"));
    // A disconnect needs no keyring, so it completes.
    EXPECT_NO_THROW(runTask(useCase->disconnect(QStringLiteral("S1"))));
    try {
        runTask(useCase->connect(VPNType::openVPN, QStringLiteral("S1"), service()));
        ADD_FAILURE() << "an OpenVPN connect went on without the keyring";
    } catch (const std::exception &error) {
        // `keyringRefusal` turns the recorded trouble and the thrown error into a popup, whose
        // kind must name the keyring not answering.
        EXPECT_EQ(keyringRefusal(manager->keyringTrouble(), error)->kind(), PopupType::Kind::keyringNotAnswering);
    }
    // The refused connect never reached the VPN control.
    EXPECT_TRUE(vpn.connectTokens.empty());
    // Logout clears the refresh token and the API's access token in memory, without the keyring.
    EXPECT_NO_THROW(runTask(manager->accountUseCase().logout()));
    EXPECT_FALSE(manager->getRefreshToken());
    EXPECT_FALSE(api.accessToken());

    // The stuck request returns: the write queued behind it is dropped, the keyring keeps what it had.
    gate->release();
    worker.waitForDone();
    // A fresh repository over the shared Keychain reads what the keyring itself holds: R1, not R2
    // or R3.
    EXPECT_EQ(KeyChainRepositoryImpl(keychain::Keychain::shared()).getToken(), QStringLiteral("R1"));
}

// With `needTerminated` unset, the disconnect stops the VPN once, takes less than two seconds on
// the fixture clock and sends no report.
TEST_F(VPNDetailUseCaseTest, DisconnectWithoutTheMarkMakesNoReport)
{
    const Duration start = clock.now();
    runTask(useCase->disconnect(QStringLiteral("S1")));
    EXPECT_LT(clock.now() - start, std::chrono::seconds(2));
    EXPECT_EQ(vpn.disconnects, 1);
    EXPECT_EQ(count("POST", terminatedPath), 0);
}

// With the mark set, the report is sent once, at least 2400 ms on the fixture clock after the
// disconnect starts, and the mark is cleared after it succeeds.
TEST_F(VPNDetailUseCaseTest, DisconnectReportsTheEndedSessionAfterTwoSeconds)
{
    vpn.needTerminated = true;
    const Duration start = clock.now();
    runTask(useCase->disconnect(QStringLiteral("S1")));
    EXPECT_GE(clock.now() - start, std::chrono::milliseconds(2400));
    EXPECT_EQ(count("POST", terminatedPath), 1);
    EXPECT_FALSE(vpn.needTerminated);
}

// With the report answered 500, the disconnect throws, but the token file and key are still
// removed. The mark stays set for a later report, and the stored refresh token is untouched.
TEST_F(VPNDetailUseCaseTest, AFailedReportRemovesTokenFileAndKeyAndKeepsTheMark)
{
    keychain->setCryptionKey(CryptionManager::generateKey());
    keychain->setTokenFile();
    ASSERT_TRUE(QFileInfo::exists(tokenPath()));
    vpn.needTerminated = true;
    answer(500);
    EXPECT_ANY_THROW(runTask(useCase->disconnect(QStringLiteral("S1"))));
    EXPECT_FALSE(QFileInfo::exists(tokenPath()));
    EXPECT_FALSE(keychain->getCryptionKey());
    EXPECT_TRUE(vpn.needTerminated);
    EXPECT_EQ(keychain->getToken(), QStringLiteral("R1"));
}

// A storage set up with the same key and base directory plays the extension's side and writes R2
// into the token file; the disconnect must take R2 into the keychain.
TEST_F(VPNDetailUseCaseTest, DisconnectTakesOverATokenTheExtensionRenewed)
{
    const SymmetricKey key = CryptionManager::generateKey();
    keychain->setCryptionKey(key);
    keychain->setTokenFile();
    KeychainStorage extension;
    extension.initialize(QStringLiteral("KELDRIX"), bundleID, key.bytes(), false);
    extension.setBaseDirectory(tokenBase.path());
    extension.saveRefreshToken(QStringLiteral("R2"));
    runTask(useCase->disconnect(QStringLiteral("S1")));
    // The key is gone before the check, so the check does not rest on the key still being there.
    keychain->deleteCryptionKey();
    EXPECT_EQ(keychain->getToken(), QStringLiteral("R2"));
}

// An IKEv2 reconnect removes the key and token file left from an earlier OpenVPN connect and loads
// no key.
TEST_F(VPNDetailUseCaseTest, IKEv2ReconnectDropsTheOldKeyAndTokenFile)
{
    keychain->setCryptionKey(CryptionManager::generateKey());
    keychain->setTokenFile();
    runTask(useCase->reconnect(VPNType::ikev2, QStringLiteral("S1"), service()));
    waitForLoad(1);
    EXPECT_FALSE(keychain->getCryptionKey());
    EXPECT_FALSE(QFileInfo::exists(tokenPath()));
    EXPECT_FALSE(vpn.loadedKeys.at(0));
    // The use case's own stop, then the attempt's.
    EXPECT_EQ(vpn.disconnects, 2);
}

// An OpenVPN reconnect sends the pending report once, then starts with a new key whose file opens
// to R1.
TEST_F(VPNDetailUseCaseTest, OpenVPNReconnectReportsTheSessionThenStartsWithANewKey)
{
    vpn.needTerminated = true;
    runTask(useCase->reconnect(VPNType::openVPN, QStringLiteral("S1"), service()));
    waitForLoad(1);
    EXPECT_EQ(count("POST", terminatedPath), 1);
    ASSERT_TRUE(vpn.loadedKeys.at(0));
    EXPECT_EQ(extensionReads(*vpn.loadedKeys.at(0)), QStringLiteral("R1"));
}

// A failing report at reconnect is sent twice, then the mark is cleared anyway. The VPN is stopped
// twice and no connect starts.
TEST_F(VPNDetailUseCaseTest, AFailedReportAtReconnectIsTriedOnceMoreAndTheVPNStaysDown)
{
    vpn.needTerminated = true;
    answer(500);
    EXPECT_ANY_THROW(runTask(useCase->reconnect(VPNType::openVPN, QStringLiteral("S1"), service())));
    EXPECT_EQ(count("POST", terminatedPath), 2);
    EXPECT_FALSE(vpn.needTerminated);
    EXPECT_EQ(vpn.disconnects, 2);
    EXPECT_TRUE(vpn.connectTokens.empty());
}

// The first activation request returns false while the one-second activation is still running;
// once `launchSysex` is set, a second request returns true, and the VPN control counts two
// installs.
TEST_F(VPNDetailUseCaseTest, ActivationReadsTheAnswerOnceAfterHalfASecond)
{
    vpn.activationTakes = std::chrono::seconds(1);
    EXPECT_FALSE(runTask(useCase->activateSystemExtension()));
    ASSERT_TRUE(kxtest::spinUntil([&] { return vpn.launchSysex; }));
    EXPECT_TRUE(runTask(useCase->activateSystemExtension()));
    EXPECT_EQ(vpn.installs, 2);
    // The second request's answer is still on its way: let it land before the fake goes.
    EXPECT_TRUE(kxtest::spinUntil([&] { return clock.sleepers() == 0; }));
}

// For each of the two calls an attempt waits on, that call's reply is held for 60 s while the
// other answers at once. Cancelling the attempt must end it within 10 s.
TEST_F(VPNDetailUseCaseTest, CancellingTheAttemptCancelsTheWebCallItWaitsFor)
{
    const QByteArray terminated = R"({"status":true,"data":{"code":"0","message":"ok"}})";
    const QByteArray details
        = R"({"status":true,"data":{"pip":"198.51.100.7","sip":"10.0.0.1","aid":"user","apw":"pass","cert":"CERT"}})";
    constexpr int held = 60000; // the server answers long after the test's limit
    for (const QString &path : { QStringLiteral("/api/v2/app/terminate"), QStringLiteral("/api/v2/app/connect") }) {
        SCOPED_TRACE(path.toStdString());
        const bool holdTerminate = path.endsWith(QStringLiteral("terminate"));
        // The log is cleared so the wait below sees only this round's requests.
        s_api->clearLog();
        s_api->setRoutes(
            { Route::on("POST", "/api/v2/app/terminate").reply(200, terminated, {}, holdTerminate ? held : 0),
                Route::on("POST", "/api/v2/app/connect").reply(200, details, {}, holdTerminate ? 0 : held) });
        runTask(useCase->connect(VPNType::openVPN, QStringLiteral("S1"), service()));
        // Waits until the held request has been sent, so the cancel lands while the call is
        // pending.
        ASSERT_TRUE(kxtest::spinUntil([&] {
            const auto sent = s_api->requests();
            return std::any_of(sent.begin(), sent.end(), [&](const auto &r) { return r.path == path; });
        }));

        useCase->vpn().cancel();
        // The call ends with the attempt, not when the server answers.
        EXPECT_TRUE(kxtest::spinUntil([&] { return !useCase->vpn().isRunning(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(vpn.connectTokens.empty());
    }
}

// The attempt is the application's, not the screen's: a use case that goes with its screen leaves it
// running, and one dropped while its key is made still starts it.
TEST_F(VPNDetailUseCaseTest, AUseCaseDroppedMidAttemptLeavesItRunning)
{
    // Dropping the use case after the attempt reached connect must neither cancel that connect nor
    // stop the attempt.
    runTask(useCase->connect(VPNType::openVPN, QStringLiteral("S1"), service()));
    waitForLoad(1);
    useCase.reset();
    // Runs queued events, so a cancel posted while the use case is destroyed would already have
    // shown.
    QCoreApplication::processEvents();
    EXPECT_FALSE(vpn.connectTokens[0].isCancelled());
    EXPECT_TRUE(attempts->isRunning());
}

TEST_F(VPNDetailUseCaseTest, AUseCaseDroppedWhileItsKeyIsMadeStillStartsTheAttempt)
{
    // The connect task is taken before the use case is destroyed and run only afterwards.
    auto connecting = useCase->connect(VPNType::openVPN, QStringLiteral("S1"), service());
    useCase.reset();
    runTask(std::move(connecting));
    waitForLoad(1);
    EXPECT_TRUE(attempts->isRunning());
}

} // namespace
