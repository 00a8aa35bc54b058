// Measures a KELDRIX tunnel against openvpn started by hand with the same
// profile, on the same lab network and server: throughput (iperf3 to the
// target) and the time from the start request to a working tunnel. Run it
// through tools/bench/tunnel-bench.sh (root).

#include "tests/e2e/E2ELab.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdio>

using namespace kxtest;
using namespace std::chrono_literals;

namespace {

/// iperf3 from the client namespace to the target; bits per second received.
double throughput(const NetLab &lab)
{
    const QByteArray json = NetLab::run("iperf3", { "-c", lab.targetIP, "-t", "3", "-J" });
    return QJsonDocument::fromJson(json)
        .object()
        .value("end")
        .toObject()
        .value("sum_received")
        .toObject()
        .value("bits_per_second")
        .toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto lab = NetLab::fromEnvironment();
    if (!lab) {
        std::fprintf(stderr, "tunnel bench: %s\n", qPrintable(NetLab::skipReason()));
        return 2;
    }
    lab->lab({ "spawn", "tgt", "iperf", "iperf3", "-s", "-B", lab->targetIP });

    double keldrixRate = 0;
    double keldrixSeconds = 0;
    {
        E2ELab e2e(*lab);
        if (const auto error = e2e.start()) {
            std::fprintf(stderr, "tunnel bench: %s\n", qPrintable(*error));
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        if (!e2e.startTunnel() || !e2e.waitForStatus(kx::VPNStatus::connected, 60s)) {
            std::fprintf(stderr, "tunnel bench: the KELDRIX tunnel did not connect\n");
            return 1;
        }
        keldrixSeconds = timer.nsecsElapsed() / 1e9;
        keldrixRate = throughput(*lab);
        e2e.stopTunnel();
        e2e.waitForStatus(kx::VPNStatus::disconnected, 15s);
        e2e.waitForNoTunnelProcesses(10s);
    }

    // openvpn by hand: the same profile and account, routes set by openvpn itself.
    const QString credentials = lab->dir + "/bench-auth";
    {
        QFile file(credentials);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(lab->user.toUtf8() + '\n' + lab->password.toUtf8() + '\n');
    }
    const QString log = lab->dir + "/bench-openvpn.log";
    QProcess openvpn;
    openvpn.setProgram("openvpn");
    openvpn.setArguments({ "--config", lab->profilePath, "--auth-user-pass", credentials, "--dev", "kxbench0",
        "--dev-type", "tun", "--redirect-gateway", "def1", "--script-security", "1", "--log", log, "--verb", "3" });
    QElapsedTimer timer;
    timer.start();
    openvpn.start();
    const bool up = kxtest::spinUntil(
        [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("Initialization Sequence Completed");
        },
        30s);
    const double byHandSeconds = timer.nsecsElapsed() / 1e9;
    const double byHandRate = up ? throughput(*lab) : 0;
    openvpn.terminate();
    if (!openvpn.waitForFinished(5000))
        openvpn.kill();
    lab->lab({ "kill", "iperf" });
    if (!up || byHandRate <= 0 || keldrixRate <= 0) {
        std::fprintf(stderr, "tunnel bench: a measurement failed (KELDRIX %.0f bit/s, by hand up %d, %.0f bit/s)\n",
            keldrixRate, int(up), byHandRate);
        return 1;
    }

    // The provider waits 3 s after its version check by design; the engine alone gets the same allowance.
    const double byHandWithWait = byHandSeconds + 3.0;
    std::printf("throughput  KELDRIX %.1f Mbit/s  openvpn by hand %.1f Mbit/s  ratio %.2f\n", keldrixRate / 1e6,
        byHandRate / 1e6, keldrixRate / byHandRate);
    std::printf("connect     KELDRIX %.2f s  openvpn by hand %.2f s + 3 s = %.2f s  ratio %.2f\n", keldrixSeconds,
        byHandSeconds, byHandWithWait, keldrixSeconds / byHandWithWait);
    return 0;
}
