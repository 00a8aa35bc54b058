// Activation and deactivation of the packet-tunnel extension against the real
// keldrix-tunneld: the flag the screens read and the log lines.
#include "platform/hostlink/HostClient.h"
#include "tests/support/RunTask.h"
#include "tests/tunneld/HostFixture.h"
#include "tunnel/config/MainBundle.h"
#include "vpn/manager/VPNManager.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kx;
using kxtest::spinUntil;

namespace {

const QString kApp = QStringLiteral("net.kxtest.app");
// The host fixture registers exactly this provider; another bundle identifier makes the manager
// ask for one the host lacks.
const QString kExtension = kApp + QStringLiteral(".systemextension");

QStringList &capturedLines()
{
    // A function-local static, because the handler is a plain function that cannot carry state;
    // SetUp clears it per test.
    static QStringList lines;
    return lines;
}

void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only critical messages with the prefix are kept; everything else is dropped, not passed to
    // the previous handler.
    if (type == QtCriticalMsg && message.startsWith(QStringLiteral("[Systemextension]")))
        capturedLines() << message;
}

class SystemExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.addProvider(kExtension);
        ASSERT_TRUE(host.start());
        MainBundle::setIdentifier(kApp);
        manager.setHostClient(&host.client());
        capturedLines().clear();
        // The previous handler is kept so TearDown can put it back.
        m_previous = qInstallMessageHandler(capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previous);
        // An empty identifier again, so the next test starts without one.
        MainBundle::setIdentifier(QString());
    }

    /// Brings the flag to true through a finished activation.
    void activate()
    {
        manager.installSystemExtension();
        ASSERT_TRUE(spinUntil([&] { return manager.isLaunchSysex(); }));
        // Drops the activation's two lines, so callers count their own from zero.
        capturedLines().clear();
    }

    kxtest::HostFixture host;
    // No socket exists at this path, so any request through this client fails.
    hostlink::HostClient unreachable { QStringLiteral("/nonexistent/kxtest/tunneld.sock") };
    VPNManager manager;

private:
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SystemExtensionTest, AnswerSetsTheFlagAfterSubmissionAndLogs)
{
    enum class Host { registered, otherBundle, unreachable };
    struct Case {
        const char *name;
        bool install;
        Host host;
        bool flag;
        QString firstLine;
        QString answerLine; // empty: the failure line, whatever the error says
    };
    const QString installed = QStringLiteral("[Systemextension] System extension installed");
    const Case cases[] = {
        { "activation of a runnable provider", true, Host::registered, true,
            QStringLiteral("[Systemextension] Install ") + kExtension, installed },
        { "finished deactivation also reads as installed", false, Host::registered, true,
            QStringLiteral("[Systemextension] Uninstall ") + kExtension, installed },
        { "activation of an unregistered provider", true, Host::otherBundle, false,
            QStringLiteral("[Systemextension] Install net.kxtest.other.systemextension"), {} },
        { "deactivation of an unregistered provider", false, Host::otherBundle, false,
            QStringLiteral("[Systemextension] Uninstall net.kxtest.other.systemextension"), {} },
        { "host unreachable", true, Host::unreachable, false, QStringLiteral("[Systemextension] Install ") + kExtension,
            {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager per case; cases expecting true rely on its flag reading false at the
        // first check.
        VPNManager subject;
        subject.setHostClient(&host.client());
        MainBundle::setIdentifier(kApp);
        // Start from the opposite value, so that the change is seen.
        if (!c.flag) {
            subject.installSystemExtension();
            ASSERT_TRUE(spinUntil([&] { return subject.isLaunchSysex(); }));
        }
        capturedLines().clear();
        if (c.host == Host::otherBundle)
            MainBundle::setIdentifier(QStringLiteral("net.kxtest.other"));
        if (c.host == Host::unreachable)
            subject.setHostClient(&unreachable);

        if (c.install)
            subject.installSystemExtension();
        else
            subject.uninstallSystemExtension();
        // Submitted, not answered yet: the caller still sees the previous answer.
        EXPECT_EQ(subject.isLaunchSysex(), !c.flag);
        ASSERT_EQ(capturedLines(), QStringList { c.firstLine });

        // One request gives two lines: the submission, then the answer.
        ASSERT_TRUE(spinUntil([&] { return capturedLines().size() == 2; }));
        EXPECT_TRUE(spinUntil([&] { return subject.isLaunchSysex() == c.flag; }));
        const QString answer = capturedLines().at(1);
        if (!c.answerLine.isEmpty()) {
            EXPECT_EQ(answer, c.answerLine);
        } else {
            EXPECT_NE(answer, installed);
            EXPECT_GT(answer.size(), QStringLiteral("[Systemextension] ").size()) << "failure without its error";
        }
        // Nothing further arrives for one request.
        spinUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_EQ(capturedLines().size(), 2);
        EXPECT_EQ(subject.isLaunchSysex(), c.flag);
    }
}

TEST_F(SystemExtensionTest, WithoutBundleIdentifierNothingIsLoggedOrSubmitted)
{
    activate();
    MainBundle::setIdentifier(QString());
    // Would fail (and clear the flag) if anything reached the host.
    manager.setHostClient(&unreachable);
    manager.installSystemExtension();
    manager.uninstallSystemExtension();
    // Turns the event loop for 200 ms so that any submission would have been answered and logged.
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(capturedLines().isEmpty());
    EXPECT_TRUE(manager.isLaunchSysex());
}

TEST_F(SystemExtensionTest, TrueStaysAcrossLaterSubmissionsUntilAFailure)
{
    activate();
    manager.installSystemExtension();
    EXPECT_TRUE(manager.isLaunchSysex());
    // The second install's submission and its answer.
    ASSERT_TRUE(spinUntil([] { return capturedLines().size() == 2; }));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(manager.isLaunchSysex());

    // The install step took the provider away.
    QFile::remove(host.providerDirectory() + QLatin1Char('/') + kExtension);
    manager.installSystemExtension();
    EXPECT_TRUE(manager.isLaunchSysex());
    EXPECT_TRUE(spinUntil([&] { return !manager.isLaunchSysex(); }));
    // Two lines from the repeated install, two from the failed one.
    ASSERT_EQ(capturedLines().size(), 4);
    EXPECT_TRUE(capturedLines().at(3).contains(QStringLiteral("not registered")))
        << capturedLines().at(3).toStdString();
}

} // namespace
