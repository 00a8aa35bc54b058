// The application's connect attempt on the real road: the driver program runs the attempt through
// keldrix-tunneld, which starts the extension; the extension talks to the fake web API and brings a real
// openvpn tunnel up to a real server. Run through tests/e2e/lab/in-lab.sh (root, network namespaces).

#include "tests/e2e/E2ELab.h"
#include "tests/support/RunTask.h"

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
        e2e = std::make_unique<E2ELab>(*lab);
        const auto error = e2e->start();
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
    }

    void startDriver()
    {
        const NetLab &lab = e2e->lab();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KELDRIX_TUNNELD_SOCKET", lab.dir + "/tunneld.sock");
        // The lab's uplink is a veth: the device identifier comes from the lab's sysfs copy, as for the host.
        environment.insert("KELDRIX_SYSFS_ROOT", lab.dir + "/sysfs");
        driver.setProcessEnvironment(environment);
        driver.setProgram(driverPath);
        driver.setArguments({"--base-url", "https://" + lab.apiHost, "--ca", lab.caPath, "--sub-id", "S1", "--type",
                             "ovpn", "--refresh-token", "rt-123", "--service-type", "static", "--bundle-id",
                             e2e->bundleIdentifier(), "--debug"});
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
        return kxtest::spinUntil([&] { return notices().contains(text) || driver.state() == QProcess::NotRunning; },
                                 limit) &&
               notices().contains(text);
    }

    std::string diagnostics()
    {
        return ("driver stdout:\n" + output + "\ndriver stderr:\n" + readFile(e2e->lab().dir + "/driver.err").right(3000) +
                "\nhost:\n" + e2e->hostOutput().right(3000) + "\nweb API requests:\n" + requestLog().toUtf8())
            .toStdString();
    }

    QString requestLog() const
    {
        QStringList lines;
        for (const auto &request : e2e->requests())
            lines << request.method + ' ' + request.path + ' ' + QJsonDocument(request.body).toJson(QJsonDocument::Compact);
        return lines.join('\n');
    }

    QString driverPath;
    QProcess driver;
    QByteArray output;
    std::unique_ptr<E2ELab> e2e;
};

TEST_F(ConnectAttemptNetnsTest, AttemptEndsAsTheWebAPIAnswers)
{
    const NetLab &lab = e2e->lab();
    const QByteArray routesBefore = lab.routes();
    const QByteArray routes6Before = lab.routes6();
    const QByteArray resolvBefore = readFile("/etc/resolv.conf");

    struct Case {
        const char *name;
        std::function<void(E2ELab::Answers &)> answers;
        QStringList notices;   ///< all the attempt posts, in order
        int exitCode;          ///< after SIGTERM once connected, or by itself when the attempt fails
        std::function<void()> whileUp; ///< checks while the attempt is over and the driver still runs
        std::function<void()> after;   ///< checks after the driver exited
    };

    const Case cases[] = {
        {"the service connects, carries traffic and the disconnect restores the machine",
         [](auto &) {},
         {"Connect_VPN_Status connecting", "Complete_VPN true 198.51.100.7", "Connect_VPN_Status connected",
          "List_Reset"},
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
         }},
        {"the web API refuses the terminate request",
         [](auto &a) { a.terminateAccepted = false; },
         {"Connect_VPN_Status connecting", "Complete_VPN false ", "Connect_VPN_Status disconnected failur=failTerminate"},
         1,
         [] {},
         [&] {
             QList<ApiRequest> reports;
             QStringList paths;
             for (const auto &request : e2e->requests()) {
                 paths << request.method + ' ' + request.path;
                 if (request.path == QLatin1String("/api/v1/app/error"))
                     reports << request;
             }
             EXPECT_FALSE(paths.contains("POST /api/v2/app/connect")) << "no connect info after a refused terminate";
             ASSERT_EQ(reports.size(), 1) << paths.join(", ").toStdString();
             EXPECT_EQ(reports[0].method, QStringLiteral("POST"));
             // The attempt's service record has no public IP: the report names the service, not the
             // terminate answer, whose text is never sent.
             const QJsonObject expected{{"errorType", "Service Info"},
                                        {"errorMessage", "Unknown service type."},
                                        {"os", reports[0].body.value("os")}};
             EXPECT_EQ(reports[0].body, expected) << QJsonDocument(reports[0].body).toJson().toStdString();
             EXPECT_FALSE(reports[0].body.value("os").toString().isEmpty());
             EXPECT_TRUE(e2e->waitForNoTunnelProcesses(10s));
             EXPECT_EQ(lab.routes(), routesBefore);
             EXPECT_EQ(readFile("/etc/resolv.conf"), resolvBefore);
         }},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        E2ELab::Answers answers = e2e->defaultAnswers();
        c.answers(answers);
        e2e->setAnswers(answers);
        e2e->removeStatusFile();
        e2e->clearRequests();
        startDriver();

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
}

} // namespace
