// The application's connect attempt on the real road: the driver program runs the attempt through
// keldrix-tunneld against the fake web API. For OpenVPN the host starts the extension, which brings a real
// openvpn tunnel up to a real server; for IKEv2 the host's personal VPN drives a charon of the client's
// namespace to a strongSwan responder in the server's. Run through tests/e2e/lab/in-lab.sh (root, network
// namespaces) and, inside it, tests/support/with-secret-service.sh (the IKEv2 password's keychain).

#include "tests/e2e/E2ELab.h"
#include "tests/support/RunTask.h"
#include "tests/vpn/ikev2/StrongSwanSite.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace kxtest;
using namespace std::chrono_literals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// One notice the driver printed, as a short text: the notice's name followed by its values.
QString noticeText(const QJsonObject &line)
{
    const QString notice = line.value("notice").toString();
    if (notice == QLatin1String("Connect_VPN_Status")) {
        QString text = notice + ' ' + line.value("status").toString();
        if (line.contains("failur"))
            text += QStringLiteral(" failur=") + line.value("failur").toString();
        if (line.contains("error"))
            text += QStringLiteral(" error");
        return text;
    }
    if (notice == QLatin1String("Complete_VPN"))
        return notice + (line.value("success").toBool() ? " true " : " false ") + line.value("publicIP").toString();
    return notice;
}

class ConnectAttemptNetnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto lab = NetLab::fromEnvironment();
        if (!lab)
            GTEST_SKIP() << NetLab::skipReason().toStdString();
        driverPath = QProcessEnvironment::systemEnvironment().value("KX_DRIVER_PATH");
        if (driverPath.isEmpty() || !QFile::exists(driverPath))
            GTEST_SKIP() << "keldrix-connect-driver is missing (KX_DRIVER_PATH)";
        // The IKEv2 test brings strongSwan up when it runs; the host knows charon's socket from the start.
        QDir().mkpath(lab->dir + "/strongswan");
        site = std::make_unique<StrongSwanSite>(lab->dir + "/strongswan");
        e2e = std::make_unique<E2ELab>(*lab);
        const auto error = e2e->start(site->clientVici(), site->clientDnsFile());
        ASSERT_FALSE(error) << error->toStdString();
    }

    void TearDown() override
    {
        if (driver.state() != QProcess::NotRunning) {
            driver.terminate();
            if (!driver.waitForFinished(20000)) {
                driver.kill();
                driver.waitForFinished(2000);
            }
        }
        e2e.reset();
        site.reset();
    }

    void startDriver(const QString &type)
    {
        const NetLab &lab = e2e->lab();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KELDRIX_TUNNELD_SOCKET", lab.dir + "/tunneld.sock");
        // The lab's uplink is a veth: the device identifier comes from the lab's sysfs copy, as for the host.
        environment.insert("KELDRIX_SYSFS_ROOT", lab.dir + "/sysfs");
        driver.setProcessEnvironment(environment);
        driver.setProgram(driverPath);
        driver.setArguments({ "--base-url", "https://" + lab.apiHost, "--ca", lab.caPath, "--sub-id", "S1", "--type",
            type, "--refresh-token", "rt-123", "--service-type", "static", "--bundle-id", e2e->bundleIdentifier(),
            "--debug" });
        driver.setStandardErrorFile(lab.dir + "/driver.err");
        output.clear();
        driver.start();
        ASSERT_TRUE(driver.waitForStarted(5000));
    }

    /// Every notice the driver has printed so far, in order.
    QStringList notices()
    {
        output += driver.readAllStandardOutput();
        QStringList list;
        for (const QByteArray &line : output.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            // The driver's own end-of-run line is no notice of the attempt; debug output is no JSON line.
            if (object.contains("notice") && object.value("notice").toString() != QLatin1String("disconnected"))
                list << noticeText(object);
        }
        return list;
    }

    bool waitForNotice(const QString &text, std::chrono::milliseconds limit)
    {
        return kxtest::spinUntil(
                   [&] { return notices().contains(text) || driver.state() == QProcess::NotRunning; }, limit)
            && notices().contains(text);
    }

    std::string diagnostics()
    {
        return ("driver stdout:\n" + output + "\ndriver stderr:\n"
            + readFile(e2e->lab().dir + "/driver.err").right(3000) + "\nhost:\n" + e2e->hostOutput().right(3000)
            + "\nweb API requests:\n" + requestLog().toUtf8() + "\nclient charon:\n"
            + readFile(site->clientLog()).right(3000))
            .toStdString();
    }

    QString requestLog() const
    {
        QStringList lines;
        for (const auto &request : e2e->requests())
            lines << request.method + ' ' + request.path + ' '
                    + QJsonDocument(request.body).toJson(QJsonDocument::Compact);
        return lines.join('\n');
    }

    /// The error reports the fake web API received.
    QList<ApiRequest> errorReports() const
    {
        QList<ApiRequest> reports;
        for (const auto &request : e2e->requests()) {
            if (request.path == QLatin1String("/api/v1/app/error"))
                reports << request;
        }
        return reports;
    }

    /// The routes of every table of the client's namespace, the tunnels' own included, and the rules.
    static QByteArray routing()
    {
        return NetLab::run("ip", { "route", "show", "table", "all" }) + NetLab::run("ip", { "rule" });
    }

    struct Case {
        const char *name;
        std::function<void(E2ELab::Answers &)> answers;
        QStringList notices; ///< all the attempt posts, in order
        int exitCode; ///< after SIGTERM once connected, or by itself when the attempt fails
        std::function<void()> whileUp; ///< checks while the attempt is over and the driver still runs
        std::function<void()> after; ///< checks after the driver exited
    };

    /// One attempt of the driver with `--type type` against the answers of the case.
    void runCase(const Case &c, const QString &type)
    {
        SCOPED_TRACE(c.name);
        e2e->beginRun(c.answers);
        startDriver(type);

        ASSERT_TRUE(waitForNotice(c.notices.last(), 60s)) << diagnostics();
        if (c.exitCode == 0) {
            ASSERT_EQ(driver.state(), QProcess::Running) << diagnostics();
            c.whileUp();
            driver.terminate(); // SIGTERM: the driver disconnects through the VPN manager
        }
        ASSERT_TRUE(driver.waitForFinished(30000)) << diagnostics();
        EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver.exitCode(), c.exitCode) << diagnostics();
        EXPECT_EQ(notices(), c.notices) << diagnostics();
        c.after();
    }

    QString driverPath;
    QProcess driver;
    QByteArray output;
    std::unique_ptr<StrongSwanSite> site;
    std::unique_ptr<E2ELab> e2e;
};

TEST_F(ConnectAttemptNetnsTest, OpenVPNAttemptEndsAsTheWebAPIAnswers)
{
    const NetLab &lab = e2e->lab();
    const QByteArray routesBefore = lab.routes();
    const QByteArray routes6Before = lab.routes6();
    const QByteArray resolvBefore = readFile("/etc/resolv.conf");

    const Case cases[] = {
        { "the service connects, carries traffic and the disconnect restores the machine", [](auto &) {},
            { "Connect_VPN_Status connecting", "Complete_VPN true 198.51.100.7", "Connect_VPN_Status connected",
                "List_Reset" },
            0,
            [&] {
                EXPECT_TRUE(lab.fetchTarget().startsWith("10.8.0.")) << "the target sees the tunnel's address";
                const QByteArray routes = lab.routes();
                EXPECT_TRUE(routes.contains("dev kxtun0")) << routes.toStdString();
                EXPECT_TRUE(readFile("/etc/resolv.conf").contains("nameserver 10.8.0.1"));
                EXPECT_TRUE(e2e->statusFile().has_value()) << "the extension keeps its status while connected";
            },
            [&] {
                EXPECT_TRUE(e2e->waitForNoTunnelProcesses(10s)) << "openvpn or the extension outlived the disconnect";
                EXPECT_EQ(lab.routes(), routesBefore);
                EXPECT_EQ(lab.routes6(), routes6Before);
                EXPECT_EQ(readFile("/etc/resolv.conf"), resolvBefore);
                EXPECT_FALSE(e2e->statusFile().has_value()) << "the disconnect deletes the status file";
                EXPECT_TRUE(lab.fetchTarget(2).isEmpty()) << "the target is out of reach again";
            } },
        { "the web API refuses the terminate request", [](auto &a) { a.terminateAccepted = false; },
            { "Connect_VPN_Status connecting", "Complete_VPN false ",
                "Connect_VPN_Status disconnected failur=failTerminate" },
            1, [] {},
            [&] {
                const QList<ApiRequest> reports = errorReports();
                EXPECT_FALSE(requestLog().contains("POST /api/v2/app/connect"))
                    << "no connect info after a refused terminate";
                ASSERT_EQ(reports.size(), 1) << requestLog().toStdString();
                EXPECT_EQ(reports[0].method, QStringLiteral("POST"));
                // The attempt's service record has no public IP: the report names the service, not the
                // terminate answer, whose text is never sent.
                const QJsonObject expected { { "errorType", "Service Info" },
                    { "errorMessage", "Unknown service type." }, { "os", reports[0].body.value("os") } };
                EXPECT_EQ(reports[0].body, expected) << QJsonDocument(reports[0].body).toJson().toStdString();
                EXPECT_FALSE(reports[0].body.value("os").toString().isEmpty());
                EXPECT_TRUE(e2e->waitForNoTunnelProcesses(10s));
                EXPECT_EQ(lab.routes(), routesBefore);
                EXPECT_EQ(readFile("/etc/resolv.conf"), resolvBefore);
            } },
    };

    for (const auto &c : cases)
        ASSERT_NO_FATAL_FAILURE(runCase(c, "ovpn"));
}

TEST_F(ConnectAttemptNetnsTest, IKEv2AttemptEndsAsTheWebAPIAnswers)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs a Secret Service: run through tests/support/with-secret-service.sh";
    if (const auto tool = StrongSwanSite::missingTool())
        GTEST_SKIP() << "missing " << tool->toStdString();
    const NetLab &lab = e2e->lab();
    const QString user = QStringLiteral("ike-user");
    const QString password = QStringLiteral("s3cret-Passw0rd");
    // The responder answers on the server's address and proves it with a certificate of the service's CA;
    // it hands out a DNS server with the address.
    const QString serverDNS = lab.ikev2Pool.section('.', 0, 2) + ".53";
    const StrongSwanSite::Settings responder { lab.srv, lab.cli, { { "vpn", lab.serverIP, lab.serverIP } },
        lab.ikev2Pool, user, password, serverDNS };
    const auto error = site->up(responder);
    ASSERT_FALSE(error) << error->toStdString();
    const QString poolPrefix = lab.ikev2Pool.section('.', 0, 2) + '.';

    const QByteArray routesBefore = routing();
    const QByteArray routes6Before = lab.routes6();
    const QByteArray resolvBefore = readFile("/etc/resolv.conf");
    ASSERT_TRUE(lab.fetchTarget(2).isEmpty()) << "the target answers without a tunnel";
    ASSERT_TRUE(lab.reachesTarget6()) << "the IPv6 destination is out of reach without a tunnel";

    // The connection details of an IKEv2 service: the server's address, the account and the CA.
    const auto ikev2Answers = [&](E2ELab::Answers &a) {
        a.accessID = user;
        a.accessPassword = password;
        a.profile = QString::fromLatin1(site->caPEM());
    };
    const auto leftClean = [&] {
        const auto charon = site->clientState();
        EXPECT_EQ(charon.connections, 0) << "the connection stays loaded in charon";
        EXPECT_EQ(charon.sas, 0) << "an SA outlived the attempt";
        EXPECT_LE(charon.secrets, 0) << "the password stays loaded in charon";
        EXPECT_EQ(routing(), routesBefore);
        EXPECT_EQ(lab.routes6(), routes6Before);
        EXPECT_EQ(readFile("/etc/resolv.conf"), resolvBefore);
        EXPECT_TRUE(lab.reachesTarget6()) << "IPv6 stays blocked";
        EXPECT_TRUE(lab.fetchTarget(2).isEmpty()) << "the target is still reachable";
        EXPECT_TRUE(QDir(lab.dir + "/personal").isEmpty(QDir::Files)) << "the host keeps the IKEv2 configuration";
        EXPECT_FALSE(output.contains(password.toUtf8()) || readFile(lab.dir + "/driver.err").contains(password.toUtf8())
            || e2e->hostOutput().contains(password.toUtf8()))
            << "the password is written out";
    };

    const Case cases[] = {
        { "the service connects, carries traffic, nothing leaks around it and the disconnect takes it down",
            ikev2Answers,
            { "Connect_VPN_Status connecting", "Complete_VPN true 198.51.100.7", "Connect_VPN_Status connected",
                "List_Reset" },
            0,
            [&] {
                EXPECT_TRUE(lab.fetchTarget().startsWith(poolPrefix.toUtf8()))
                    << "the target does not see the tunnel's address";
                EXPECT_EQ(site->clientState().sas, 1);
                EXPECT_TRUE(routing().contains("dev ipsec0")) << routing().toStdString();
                // Names are asked of the server's DNS, and IPv6, which the tunnel does not carry, goes nowhere.
                const QByteArray resolv = readFile("/etc/resolv.conf");
                EXPECT_TRUE(resolv.contains("nameserver " + serverDNS.toUtf8() + '\n')) << resolv.toStdString();
                EXPECT_FALSE(resolv.contains("10.201.0.53")) << resolv.toStdString();
                EXPECT_FALSE(lab.reachesTarget6()) << "an IPv6 destination is reached outside the tunnel";
            },
            [&] {
                leftClean();
                EXPECT_TRUE(errorReports().isEmpty()) << requestLog().toStdString();
            } },
        { "the connection details name no server: the host refuses the profile when it is saved, and the attempt "
          "ends without a report",
            [&](E2ELab::Answers &a) {
                ikev2Answers(a);
                a.serverIP.clear();
            },
            { "Connect_VPN_Status connecting", "Complete_VPN false ", "Connect_VPN_Status disconnected error" }, 1,
            [] {},
            [&] {
                leftClean();
                // A profile that cannot be saved aborts the attempt; only a tunnel that failed to run is reported.
                EXPECT_TRUE(errorReports().isEmpty()) << requestLog().toStdString();
            } },
    };

    for (const auto &c : cases)
        ASSERT_NO_FATAL_FAILURE(runCase(c, "ikev2"));
}

} // namespace
