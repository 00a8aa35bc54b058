// The adapter against a real openvpn server in a network lab: run through
// tests/e2e/lab/in-lab.sh, which puts this program in the lab's client namespace.

#include "platform/netsettings/NetworkSettingsApplier.h"
#include "tests/e2e/lab/NetLab.h"
#include "tests/support/RunCommand.h"
#include "tests/support/RunTask.h"
#include "tunnel/openvpn/OpenVPNAdapter.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

using namespace kx;
using kxtest::NetLab;

namespace {

/// A delegate that applies settings for real and records everything.
class RecordingDelegate : public OpenVPNAdapterDelegate {
public:
    // Records every call, the teardown call with nullopt included, before anything else. With
    // failSettings set it completes with an error and applies nothing. Otherwise it replaces the
    // pushed routes with the default route and applies. Nullopt reverts the applier, which
    // persists across calls, and completes without error.
    void configureTunnel(
        std::optional<NetworkSettings> settings, std::function<void(std::optional<QString>)> completion) override
    {
        // Stored before the routes are replaced, so received holds the settings exactly as the
        // adapter sent them.
        received.push_back(settings);
        if (failSettings) {
            completion(QStringLiteral("refused by the test"));
            return;
        }
        // As the provider does: the whole IPv4 traffic goes through the tunnel.
        if (settings && settings->ipv4Settings)
            settings->ipv4Settings->includedRoutes = { IPv4Route::defaultRoute() };
        if (!settings) {
            applier.revert();
            completion(std::nullopt);
            return;
        }
        // Completion is called from the coroutine once apply has finished or failed.
        applyThenComplete(*settings, std::move(completion));
    }
    /// Applies with every change accepted (no tunnel host here), then completes.
    QCoro::Task<void> applyThenComplete(
        NetworkSettings settings, std::function<void(std::optional<QString>)> completion)
    {
        std::optional<QString> error;
        try {
            co_await applier.apply(settings, [this](hostlink::NetworkChange change) -> QCoro::Task<void> {
                recorded << change;
                co_return;
            });
        } catch (const std::exception &failure) {
            // The message of any failure, a refusal or a failed command alike, goes back to the
            // adapter as the error text.
            error = QString::fromUtf8(failure.what());
        }
        completion(error);
    }
    // Events are kept as raw ints in order of arrival. The tests expect 1 once the tunnel is
    // connected and 0 once it is disconnected.
    void handleEvent(int event, const std::optional<QString> &) override { events.push_back(event); }
    void handleError(const OpenVPNAdapterError &error) override
    {
        // Each error is kept as its fatal flag and its message, in order.
        errors.push_back({ error.isFatal(), error.message() });
    }
    void handleLog(const QString &line) override
    {
        logs << line;
        // A busy application: openvpn meets the server and exits while our
        // event loop is blocked, so its exit and its last words arrive together.
        if (blockOnHandshake
            && (line.contains(QLatin1String("PUSH")) || line.contains(QLatin1String("TLS: Initial packet"))))
            std::this_thread::sleep_for(std::chrono::seconds(2));
    }

    // saw asks whether an event arrived at least once; count tells how often, for events that come
    // again after a reconnect or resume.
    bool saw(int event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    int count(int event) const { return int(std::count(events.begin(), events.end(), event)); }

    // Kept for the whole test, so the teardown call reverts what the earlier apply made.
    NetworkSettingsApplier applier;
    QList<hostlink::NetworkChange> recorded;
    bool failSettings = false;
    bool blockOnHandshake = false;
    std::vector<std::optional<NetworkSettings>> received;
    std::vector<int> events;
    std::vector<std::pair<bool, QString>> errors;
    QStringList logs;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OpenVPNAdapterNetnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Without lab settings in the environment the test is skipped, not failed.
        lab = NetLab::fromEnvironment();
        if (!lab)
            GTEST_SKIP() << NetLab::skipReason().toStdString();
        profile = readFile(lab->profilePath);
        // Routes and resolv.conf before any tunnel, compared with those after teardown.
        routesBefore = lab->routes();
        resolvBefore = readFile("/etc/resolv.conf");
    }

    OpenVPNAdapter::Options options() const
    {
        OpenVPNAdapter::Options o;
        o.runtimeDirectory = lab->dir;
        return o;
    }

    // The same password goes into the configuration as the private key password and into the
    // credentials as the user's password. The profile must ask for credentials, so autologin must
    // be false.
    void connect(OpenVPNAdapter &adapter, const QString &password, int timeout = 0)
    {
        OpenVPNConfiguration configuration;
        configuration.fileContent = profile;
        configuration.privateKeyPassword = password;
        configuration.connectionTimeout = timeout;
        const auto evaluation = adapter.applyConfiguration(configuration);
        ASSERT_FALSE(evaluation.autologin);
        adapter.provideCredentials({ lab->user, password });
        adapter.connect(nullptr);
    }

    // Waits up to 10 s for openvpn to stop, then tears down through the delegate, so the checks
    // that follow run against reverted settings.
    void disconnectAndWait(OpenVPNAdapter &adapter, RecordingDelegate &delegate)
    {
        adapter.disconnect();
        ASSERT_TRUE(kxtest::spinUntil([&] { return !adapter.isRunning(); }, std::chrono::seconds(10)));
        delegate.configureTunnel(std::nullopt, [](auto) {});
    }

    void expectNoSecretIn(const QStringList &lines)
    {
        // The second line of the CA file, the first line of the PEM body, serves as a sample of
        // certificate text that must never reach a log; if the line is empty, that check is
        // skipped.
        const QList<QByteArray> caLines = readFile(lab->caPath).split('\n');
        const QString caLine = QString::fromUtf8(caLines.value(1));
        for (const auto &line : lines) {
            EXPECT_FALSE(line.contains(lab->password)) << line.toStdString();
            EXPECT_FALSE(!caLine.isEmpty() && line.contains(caLine)) << line.toStdString();
        }
    }

    std::optional<NetLab> lab;
    QByteArray profile;
    QByteArray routesBefore;
    QByteArray resolvBefore;
};

TEST_F(OpenVPNAdapterNetnsTest, ConnectsAppliesSettingsCarriesTrafficAndUndoesItAll)
{
    EXPECT_TRUE(lab->fetchTarget(2).isEmpty()) << "the target must not answer without the tunnel";

    RecordingDelegate delegate;
    OpenVPNAdapter adapter(&delegate, options());
    connect(adapter, lab->password);
    // Waits up to 20 s for connected or for any error, whichever comes first, and prints the
    // openvpn log on time-out.
    ASSERT_TRUE(
        kxtest::spinUntil([&] { return delegate.saw(1) || !delegate.errors.empty(); }, std::chrono::seconds(20)))
        << delegate.logs.join('\n').toStdString();
    // The streamed message is built only when the assertion fails, that is, when errors is not
    // empty.
    ASSERT_TRUE(delegate.errors.empty()) << delegate.errors.front().second.toStdString();

    // Settings arrive before connected is reported, from openvpn's own report.
    ASSERT_FALSE(delegate.received.empty());
    // The first settings the delegate received, before it replaced their routes.
    const auto &settings = *delegate.received.front();
    EXPECT_EQ(settings.interfaceName, QStringLiteral("kxtun0"));
    EXPECT_EQ(settings.tunnelRemoteAddress, lab->serverIP);
    ASSERT_TRUE(settings.dnsSettings);
    EXPECT_EQ(settings.dnsSettings->servers, QStringList { "10.8.0.1" });
    EXPECT_TRUE(delegate.saw(7) || delegate.saw(5)) << "connecting or wait was reported before connected";

    // The delegate's default route shows up as two halves in place of the pushed route, and with
    // no IPv6 settings, IPv6 is blocked.
    const QByteArray routes = lab->routes();
    EXPECT_TRUE(routes.contains("0.0.0.0/1 dev kxtun0")) << routes.toStdString();
    EXPECT_TRUE(routes.contains("128.0.0.0/1 dev kxtun0"));
    EXPECT_FALSE(routes.contains("192.0.2.0")) << "the pushed route is replaced";
    EXPECT_TRUE(readFile("/etc/resolv.conf").contains("nameserver 10.8.0.1"));
    EXPECT_TRUE(lab->routes6().contains("unreachable ::/1"));
    EXPECT_TRUE(lab->fetchTarget().startsWith("10.8.0.")) << "through the tunnel the target sees the tunnel address";

    // After teardown the routes, resolv.conf and IPv6 blocks must all match the snapshots from
    // SetUp.
    disconnectAndWait(adapter, delegate);
    EXPECT_TRUE(delegate.saw(0));
    EXPECT_TRUE(delegate.errors.empty()) << "a requested disconnect is no error";
    EXPECT_EQ(lab->routes(), routesBefore);
    EXPECT_EQ(readFile("/etc/resolv.conf"), resolvBefore);
    EXPECT_FALSE(lab->routes6().contains("unreachable"));
    expectNoSecretIn(delegate.logs);
}

TEST_F(OpenVPNAdapterNetnsTest, ReconnectPauseAndResumeAreReportedAndConnectedComesBack)
{
    RecordingDelegate delegate;
    OpenVPNAdapter adapter(&delegate, options());
    connect(adapter, lab->password);
    ASSERT_TRUE(kxtest::spinUntil([&] { return delegate.saw(1); }, std::chrono::seconds(20)));

    // A reconnect must bring a second connected, and applying again must make the new tunnel carry
    // traffic.
    adapter.reconnect(std::chrono::milliseconds(100));
    ASSERT_TRUE(kxtest::spinUntil([&] { return delegate.saw(2) && delegate.count(1) == 2; }, std::chrono::seconds(20)));
    EXPECT_TRUE(lab->fetchTarget().startsWith("10.8.0.")) << "settings of the new tunnel device are applied again";

    adapter.pause(QStringLiteral("App Request to Pause"));
    ASSERT_TRUE(kxtest::spinUntil([&] { return delegate.saw(14); }, std::chrono::seconds(10)));
    // Counted before resume, so a reconnect event caused by the pause itself would show as a
    // difference.
    const int reconnectingBeforeResume = delegate.count(2);
    adapter.resume();
    ASSERT_TRUE(kxtest::spinUntil([&] { return delegate.count(1) == 3; }, std::chrono::seconds(20)));
    EXPECT_TRUE(delegate.saw(15));
    EXPECT_EQ(delegate.count(2), reconnectingBeforeResume) << "our own pause is not a reconnect";

    disconnectAndWait(adapter, delegate);
    EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(OpenVPNAdapterNetnsTest, FailuresAreFatalErrorsFollowedByDisconnected)
{
    struct Case {
        const char *name;
        QString password;
        bool failSettings;
        bool stopServer;
        int timeout;
        QString fatalMessage;
        bool authFailedLogged;
        bool blockOnHandshake = false;
    };
    // One case per way of failing; each ends in exactly one fatal error and never in connected.
    const Case cases[] = {
        { .name = "wrong password",
            .password = QStringLiteral("wrong"),
            .failSettings = false,
            .stopServer = false,
            .timeout = 0,
            .fatalMessage = QStringLiteral("AUTH_FAILED"),
            .authFailedLogged = true },
        { .name = "wrong password, busy application",
            .password = QStringLiteral("wrong"),
            .failSettings = false,
            .stopServer = false,
            .timeout = 0,
            .fatalMessage = QStringLiteral("AUTH_FAILED"),
            .authFailedLogged = true,
            .blockOnHandshake = true },
        { .name = "settings not applied",
            .password = lab->password,
            .failSettings = true,
            .stopServer = false,
            .timeout = 0,
            .fatalMessage = QStringLiteral("refused by the test"),
            .authFailedLogged = false },
        { .name = "connection time-out",
            .password = lab->password,
            .failSettings = false,
            .stopServer = true,
            .timeout = 2,
            .fatalMessage = QStringLiteral("CONNECTION_TIMEOUT"),
            .authFailedLogged = false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With the server stopped, the 2 s connection timeout runs out; it is started again at the
        // end of the case so the later cases have a server.
        if (c.stopServer)
            lab->lab({ "server-stop" });
        RecordingDelegate delegate;
        delegate.failSettings = c.failSettings;
        delegate.blockOnHandshake = c.blockOnHandshake;
        OpenVPNAdapter adapter(&delegate, options());
        connect(adapter, c.password, c.timeout);
        // EXPECT, not ASSERT, so the checks below still report what happened after a time-out.
        EXPECT_TRUE(kxtest::spinUntil([&] { return delegate.saw(0); }, std::chrono::seconds(30)))
            << delegate.logs.join('\n').toStdString();
        ASSERT_FALSE(delegate.errors.empty());
        EXPECT_TRUE(delegate.errors.front().first);
        EXPECT_EQ(delegate.errors.front().second, c.fatalMessage);
        EXPECT_EQ(delegate.errors.size(), 1u) << "one failure, one report";
        // QStringList::contains compares whole elements, so only a log line that is exactly
        // AUTH_FAILED counts.
        EXPECT_EQ(delegate.logs.contains(QStringLiteral("AUTH_FAILED")), c.authFailedLogged);
        EXPECT_FALSE(delegate.saw(1));
        EXPECT_FALSE(adapter.isRunning());
        expectNoSecretIn(delegate.logs);
        if (c.stopServer)
            lab->lab({ "server-start" });
        // Tears down even after a failure, so a partly applied tunnel cannot leave routes behind
        // for the next case.
        delegate.configureTunnel(std::nullopt, [](auto) {});
        EXPECT_EQ(lab->routes(), routesBefore);
    }
}

TEST_F(OpenVPNAdapterNetnsTest, APeerWithoutAServerCertificateIsNeverConnectedEvenWhenTheProfileDoesNotAsk)
{
    // The lab's CA also signed a certificate not made for a server; a server showing it may be a client of
    // the same CA posing as one.
    profile.replace("remote-cert-tls server\n", "");
    // Removing the line must leave no other remote-cert-tls option in the profile.
    ASSERT_FALSE(profile.contains("remote-cert-tls"));
    lab->lab({ "server-stop" });
    lab->lab({ "server-start", "peer" });
    // Restarts the normal server even when an assertion ends the test early, so later tests find
    // it.
    const auto restore = qScopeGuard([&] {
        lab->lab({ "server-stop" });
        lab->lab({ "server-start" });
    });
    RecordingDelegate delegate;
    OpenVPNAdapter adapter(&delegate, options());
    // Connection timeout of 4 s, so the adapter ends the attempt on its own if the peer is
    // refused.
    connect(adapter, lab->password, 4);
    EXPECT_TRUE(kxtest::spinUntil([&] { return delegate.saw(0); }, std::chrono::seconds(30)))
        << delegate.logs.join('\n').toStdString();
    EXPECT_FALSE(delegate.saw(1));
    EXPECT_TRUE(delegate.logs.join('\n').contains(QLatin1String("VERIFY EKU ERROR")))
        << delegate.logs.join('\n').toStdString();
    delegate.configureTunnel(std::nullopt, [](auto) {});
    EXPECT_EQ(lab->routes(), routesBefore);
}

TEST_F(OpenVPNAdapterNetnsTest, AnEncryptedClientKeyIsOpenedWithItsPassword)
{
    // A profile may carry the client's own certificate and a key sealed with a password, which openvpn asks
    // for at its start. The password holds characters that must be escaped on the management line.
    const QString keyPassword = QStringLiteral("k\"ey \\pw 1");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = dir.filePath("client.key");
    const QString cert = dir.filePath("client.crt");
    const QString sealed = dir.filePath("sealed.key");
    // A self-signed EC P-256 certificate with an unencrypted key, valid for one day.
    ASSERT_TRUE(kxtest::runCommand("openssl",
        { "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "1", "-keyout",
            key, "-out", cert, "-subj", "/CN=KELDRIX lab client" }));
    // Seals the key with AES-256; the password comes in through an environment variable, not as an
    // argument.
    ASSERT_TRUE(kxtest::runCommand("openssl",
        { "pkey", "-in", key, "-aes256", "-passout", "env:KX_KEY_PASSWORD", "-out", sealed }, nullptr,
        { "KX_KEY_PASSWORD=" + keyPassword }));
    ASSERT_TRUE(readFile(sealed).contains("ENCRYPTED PRIVATE KEY"));
    // The certificate and the sealed key are inlined at the end of the profile.
    profile += "<cert>\n" + readFile(cert) + "</cert>\n<key>\n" + readFile(sealed) + "</key>\n";

    struct Case {
        const char *name;
        QString keyPassword;
        QString fatalMessage; ///< empty: the tunnel comes up
    };
    const Case cases[] = {
        { "the right password opens the key", keyPassword, {} },
        { "a wrong password is a fatal error", QStringLiteral("not the key password"),
            QStringLiteral("Private Key was refused") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        OpenVPNAdapter adapter(&delegate, options());
        OpenVPNConfiguration configuration;
        configuration.fileContent = profile;
        configuration.privateKeyPassword = c.keyPassword;
        adapter.applyConfiguration(configuration);
        // The user credentials stay the lab's own; only the key password changes between cases.
        adapter.provideCredentials({ lab->user, lab->password });
        adapter.connect(nullptr);
        if (c.fatalMessage.isEmpty()) {
            // Waits for connected or disconnected, whichever comes first, then requires that it
            // was connected.
            EXPECT_TRUE(
                kxtest::spinUntil([&] { return delegate.saw(1) || delegate.saw(0); }, std::chrono::seconds(30)));
            EXPECT_TRUE(delegate.saw(1)) << delegate.logs.join('\n').toStdString();
            EXPECT_TRUE(delegate.errors.empty());
            disconnectAndWait(adapter, delegate);
        } else {
            EXPECT_TRUE(kxtest::spinUntil([&] { return delegate.saw(0); }, std::chrono::seconds(30)))
                << delegate.logs.join('\n').toStdString();
            ASSERT_FALSE(delegate.errors.empty());
            EXPECT_TRUE(delegate.errors.front().first);
            EXPECT_EQ(delegate.errors.front().second, c.fatalMessage);
            EXPECT_FALSE(delegate.saw(1));
            EXPECT_FALSE(adapter.isRunning());
            delegate.configureTunnel(std::nullopt, [](auto) {});
        }
        // Checked against the right key password in both cases, so neither run may echo it into
        // the log.
        for (const auto &line : delegate.logs)
            EXPECT_FALSE(line.contains(keyPassword)) << line.toStdString();
        EXPECT_EQ(lab->routes(), routesBefore);
    }
}

TEST_F(OpenVPNAdapterNetnsTest, OpenVPNDyingUnexpectedlyIsAFatalErrorWithItsStatus)
{
    RecordingDelegate delegate;
    OpenVPNAdapter adapter(&delegate, options());
    connect(adapter, lab->password);
    ASSERT_TRUE(kxtest::spinUntil([&] { return delegate.saw(1); }, std::chrono::seconds(20)));
    ::kill(pid_t(adapter.processId()), SIGKILL);
    ASSERT_TRUE(kxtest::spinUntil([&] { return delegate.saw(0); }, std::chrono::seconds(10)));
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_TRUE(delegate.errors.front().first);
    EXPECT_TRUE(delegate.errors.front().second.startsWith(QLatin1String("openvpn exited")));
    delegate.configureTunnel(std::nullopt, [](auto) {});
}

} // namespace
