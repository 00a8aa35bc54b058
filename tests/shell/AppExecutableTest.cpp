// Starts the real KELDRIX executable in a private D-Bus session with an unlocked keyring
// and a runtime directory of its own, without a display (offscreen) and on Xvfb, and
// checks that it starts, answers a second start, closes cleanly and prints nothing on
// standard error beyond what it is designed to say.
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
