// Starts the real KELDRIX executable in a private D-Bus session with an unlocked keyring
// and a runtime directory of its own, without a display (offscreen) and on Xvfb, and
// checks that it starts, answers a second start, closes cleanly and prints nothing on
// standard error beyond what it is designed to say.
#include "tests/support/StandInHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct AppRun {
    QString report;
    QStringList errors;
    QStringList secondErrors;
};

AppRun runApp(const QStringList &prefix, const QString &platform, const QStringList &script)
{
    const QString source = qEnvironmentVariable("KELDRIX_SOURCE_DIR");
    QTemporaryDir dir;
    const QString errors = dir.filePath("stderr");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", platform);
    // No service: the splash's version check goes to a loopback port where nothing
    // listens, so it fails at once and the splash goes on to the login screen.
    environment.insert("KELDRIX_BASE_URL", "https://127.0.0.1:9");
    environment.remove("KELDRIX_CA_FILE");
    process.setProcessEnvironment(environment);
    QStringList arguments = prefix;
    arguments << source + "/tests/support/with-secret-service.sh" << source + "/tests/shell/" + script.first()
              << qEnvironmentVariable("KELDRIX_APP") << script.mid(1) << errors;
    process.start(arguments.takeFirst(), arguments);
    EXPECT_TRUE(process.waitForFinished(180000));
    AppRun run;
    run.report = QString::fromUtf8(process.readAllStandardOutput());
    auto lines = [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    };
    run.errors = lines(errors);
    run.secondErrors = lines(errors + ".second");
    return run;
}

// What the application may say on standard error while no tunnel host and no service
// run: the VPN control's report, in its log category, that it could not read the profiles
// at start, and the splash's report that the version check found no service.
bool designed(const QString &line)
{
    static const QRegularExpression allowed(
        QStringLiteral("^(keldrix\\.[a-z.]+: )?(initial profile load failed: .*tunnel host not reachable"
                       "|version check failed: .*refused)"));
    return allowed.match(line).hasMatch();
}

void expectCleanRun(const AppRun &run)
{
    EXPECT_TRUE(run.report.contains("second=0")) << run.report.toStdString();
    EXPECT_TRUE(run.report.contains("status=0")) << run.report.toStdString();
    EXPECT_FALSE(run.report.contains("failed")) << run.report.toStdString();
    for (const QString &line : run.errors)
        EXPECT_TRUE(designed(line)) << "stderr: " << line.toStdString();
    EXPECT_TRUE(run.secondErrors.isEmpty()) << run.secondErrors.join('\n').toStdString();
}

} // namespace

TEST(AppExecutableTest, startsAndStopsOffscreen)
{
    expectCleanRun(runApp({}, "offscreen", { "run-app.sh", "-" }));
}

TEST(AppExecutableTest, startsAndClosesItsWindowUnderXvfb)
{
    // No tray on this display: closing the window quits.
    expectCleanRun(runApp({ "xvfb-run", "-a", "-s", "-screen 0 1024x768x24" }, "xcb",
        { "run-app.sh", qEnvironmentVariable("KELDRIX_CLOSE_WINDOW") }));
}

TEST(AppExecutableTest, withATrayClosingTheWindowKeepsItRunning)
{
    const AppRun run = runApp({ "xvfb-run", "-a", "-s", "-screen 0 1024x768x24" }, "xcb",
        { "run-tray.sh", qEnvironmentVariable("KELDRIX_SNI_WATCHER"), qEnvironmentVariable("KELDRIX_CLOSE_WINDOW") });
    EXPECT_TRUE(run.report.contains("tray=shown")) << run.report.toStdString();
    EXPECT_TRUE(run.report.contains("after-close=running")) << run.report.toStdString();
    EXPECT_TRUE(run.report.contains("status=0")) << run.report.toStdString();
    EXPECT_FALSE(run.report.contains("failed")) << run.report.toStdString();
    for (const QString &line : run.errors)
        EXPECT_TRUE(designed(line)) << "stderr: " << line.toStdString();
}

TEST(AppExecutableTest, aTrayThatStartsLaterGetsTheIconAndClosingThenHides)
{
    // "start at login": the application is up before the desktop's tray.
    for (const char *kind : { "sni", "xembed" }) {
        SCOPED_TRACE(kind);
        const AppRun run = runApp({ "xvfb-run", "-a", "-s", "-screen 0 1024x768x24" }, "xcb",
            { "run-late-tray.sh", kind, qEnvironmentVariable("KELDRIX_SNI_WATCHER"),
                qEnvironmentVariable("KELDRIX_TRAY_ICON"), qEnvironmentVariable("KELDRIX_CLOSE_WINDOW") });
        for (const char *state :
            { "window=mapped", "tray=shown", "menu=opened", "after-close=running", "window-after-close=hidden" })
            EXPECT_TRUE(run.report.contains(state)) << state << "\n" << run.report.toStdString();
        EXPECT_TRUE(run.report.contains("status=0")) << run.report.toStdString();
        for (const QString &line : run.errors)
            EXPECT_TRUE(designed(line)) << "stderr: " << line.toStdString();
    }
}

TEST(AppExecutableTest, aStartThatCannotRunSafelySaysSoAndEnds)
{
    struct Case {
        const char *name;
        const char *baseURL;
        int runtimeNameLength; // a socket path holds at most 107 bytes
        int exitCode;
        const char *says;
    };
    const Case cases[] = {
        { .name = "a development address that is not https",
            .baseURL = "http://127.0.0.1:9",
            .runtimeNameLength = 8,
            .exitCode = 2,
            .says = "KELDRIX_BASE_URL is not an https address" },
        { .name = "no instance guard",
            .baseURL = "https://127.0.0.1:9",
            .runtimeNameLength = 110,
            .exitCode = 1,
            .says = "single-instance guard" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        const QString runtime = base.filePath(QString(c.runtimeNameLength, 'r'));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("KELDRIX_BASE_URL", c.baseURL);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("KELDRIX_APP"), {});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(errors.contains(c.says)) << errors.toStdString();
        // Never on with the real service, nor unguarded beside another instance.
        EXPECT_TRUE(errors.contains("KELDRIX is not starting")) << errors.toStdString();
    }
}

TEST(AppExecutableTest, aSecondStartThatTheRunningOneDoesNotAnswerSaysSoAndFails)
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The running instance hangs: its socket takes the connection and the request, and nothing answers.
    kxtest::StandInHost hung(runtime.filePath("KELDRIX.instance"));
    ASSERT_TRUE(hung.isListening());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("KELDRIX_BASE_URL", "https://127.0.0.1:9");
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("KELDRIX_APP"), {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(process.exitCode(), 0);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains("does not answer")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("KELDRIX is not starting")) << errors.toStdString();
}

TEST(AppExecutableTest, aTrustFileWithoutACertificateStopsItAtStart)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("text.pem"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a certificate\n");
    text.close();
    const struct {
        const char *name;
        QString file;
    } cases[] = {
        { .name = "missing", .file = dir.filePath("absent.pem") },
        { .name = "no certificate", .file = text.fileName() },
    };
    for (const auto &c : cases) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // Its own runtime folder: the single-instance socket of no other run is in the way.
        environment.insert("XDG_RUNTIME_DIR", dir.path());
        environment.insert("KELDRIX_BASE_URL", "https://127.0.0.1:9");
        environment.insert("KELDRIX_CA_FILE", c.file);
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("KELDRIX_APP"), {});
        ASSERT_TRUE(process.waitForFinished(60000)) << c.name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), 2) << c.name;
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(errors.contains("KELDRIX_CA_FILE " + c.file)) << c.name << ": " << errors.toStdString();
    }
}
