/*
 * Checks that a FakeWebApi started inside a fresh network namespace answers curl run in that
 * namespace and cannot be reached from the host's loopback. The fixture makes and deletes the
 * namespace with `ip`. It skips rather than fails when not root, when ip or curl is missing, or
 * when the namespace cannot be made.
 */
#include "tests/fakeapi/FakeWebApi.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kxtest;

namespace {

struct Result {
    int exitCode = -1;
    QByteArray out;
};

// Waits up to 30 s. A timeout kills the process and returns exit code -1 with no output; a crash
// also gives -1.
Result run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    Result result;
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

/// A network namespace of its own with loopback up, removed at the end.
class NetnsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to make a network namespace";
        for (const char *tool : { "ip", "curl" }) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        // The process ID in the name keeps test processes running at once from sharing a
        // namespace.
        ns = QStringLiteral("kxfakeapi%1").arg(QCoreApplication::applicationPid());
        if (run("ip", { "netns", "add", ns }).exitCode != 0)
            GTEST_SKIP() << "cannot make a network namespace here";
        // Set only after the add succeeded, so TearDown deletes nothing it did not make.
        made = true;
        ASSERT_EQ(run("ip", { "-n", ns, "link", "set", "lo", "up" }).exitCode, 0);
    }
    void TearDown() override
    {
        if (made)
            run("ip", { "netns", "del", ns });
    }
    QString ns;
    bool made = false;
};

TEST_F(NetnsTest, ServesInsideItsOwnNamespace)
{
    FakeWebApi::Options options;
    options.netns = ns;
    FakeWebApi api(options);
    api.start();
    api.setRoutes({ Route::on("GET", "/api/v1/config/info").reply(200, R"({"status":true})") });

    // curl trusts only this run's CA through --cacert. -s keeps progress output out, so stdout is
    // just the body.
    Result inside = run("ip",
        { "netns", "exec", ns, "curl", "-s", "--cacert", api.pki().caCertificate,
            api.baseURL().toString() + "/api/v1/config/info" });
    EXPECT_EQ(inside.exitCode, 0);
    EXPECT_EQ(inside.out, R"({"status":true})");

    // The host's own loopback does not reach it.
    Result outside = run("curl",
        { "-s", "--max-time", "5", "--cacert", api.pki().caCertificate,
            api.baseURL().toString() + "/api/v1/config/info" });
    EXPECT_NE(outside.exitCode, 0);
    // Only the request made inside the namespace reached the server.
    EXPECT_EQ(api.requestCount(), 1);
    api.stop();
}

} // namespace
