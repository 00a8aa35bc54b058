#pragma once

// The network lab as a test sees it from inside the client namespace, where
// in-lab.sh runs it. Header only; include it and read NetLab::fromEnvironment().

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace kxtest {

struct NetLab {
    QString id, dir, cli, srv, tgt;
    QString cliInterface, srvInterface;
    QString serverIP, clientIP, clientMAC, targetIP;
    QString target6IP; ///< an IPv6 address of srv, reached by the uplink's IPv6 and through no tunnel
    QString ikev2Pool; ///< the addresses an IKEv2 responder in srv hands out; the target routes them back
    QString apiHost, profilePath, caPath, apiCertPath, apiKeyPath;
    QString user, password;
    QString script;

    /// The lab in-lab.sh made, or nothing (then skipReason() says why).
    static std::optional<NetLab> fromEnvironment()
    {
        const auto env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("LAB_ID")) || !env.contains(QStringLiteral("LAB_SCRIPT")))
            return std::nullopt;
        NetLab lab;
        lab.id = env.value(QStringLiteral("LAB_ID"));
        lab.dir = env.value(QStringLiteral("LAB_DIR"));
        lab.cli = env.value(QStringLiteral("LAB_CLI"));
        lab.srv = env.value(QStringLiteral("LAB_SRV"));
        lab.tgt = env.value(QStringLiteral("LAB_TGT"));
        lab.cliInterface = env.value(QStringLiteral("LAB_CLI_IF"));
        lab.srvInterface = env.value(QStringLiteral("LAB_SRV_IF"));
        lab.serverIP = env.value(QStringLiteral("LAB_SERVER_IP"));
        lab.clientIP = env.value(QStringLiteral("LAB_CLIENT_IP"));
        lab.clientMAC = env.value(QStringLiteral("LAB_CLIENT_MAC"));
        lab.targetIP = env.value(QStringLiteral("LAB_TARGET_IP"));
        lab.target6IP = env.value(QStringLiteral("LAB_TARGET6_IP"));
        lab.ikev2Pool = env.value(QStringLiteral("LAB_IKEV2_POOL"));
        lab.apiHost = env.value(QStringLiteral("LAB_API_HOST"));
        lab.profilePath = env.value(QStringLiteral("LAB_PROFILE"));
        lab.caPath = env.value(QStringLiteral("LAB_CA"));
        lab.apiCertPath = env.value(QStringLiteral("LAB_API_CERT"));
        lab.apiKeyPath = env.value(QStringLiteral("LAB_API_KEY"));
        lab.user = env.value(QStringLiteral("LAB_USER"));
        lab.password = env.value(QStringLiteral("LAB_PASS"));
        lab.script = env.value(QStringLiteral("LAB_SCRIPT"));
        return lab;
    }

    static QString skipReason()
    {
        const QString reason = QProcessEnvironment::systemEnvironment().value(QStringLiteral("KX_LAB_SKIP"));
        return reason.isEmpty() ? QStringLiteral("not run through tests/e2e/lab/in-lab.sh") : reason;
    }

    /// Runs lab.sh with a command ("link", "down"); returns its standard output.
    QByteArray lab(const QStringList &arguments) const
    {
        QStringList all { script, arguments.value(0), dir };
        all += arguments.mid(1);
        return run(QStringLiteral("bash"), all);
    }

    /// Runs a command to its end (30 s at most); returns its standard output.
    static QByteArray run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(30000);
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }

    /// `curl` to the target from this namespace; the body, or empty on failure.
    QByteArray fetchTarget(int seconds = 3) const
    {
        return run(QStringLiteral("curl"),
            { QStringLiteral("-s"), QStringLiteral("--max-time"), QString::number(seconds),
                QStringLiteral("http://%1:8080/whoami").arg(targetIP) });
    }

    /// Whether the IPv6 destination answers a ping from this namespace.
    bool reachesTarget6() const
    {
        int exitCode = -1;
        run(QStringLiteral("ping"),
            { QStringLiteral("-6"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                QStringLiteral("2"), target6IP },
            &exitCode);
        return exitCode == 0;
    }

    QByteArray routes() const { return run(QStringLiteral("ip"), { QStringLiteral("route") }); }
    QByteArray routes6() const { return run(QStringLiteral("ip"), { QStringLiteral("-6"), QStringLiteral("route") }); }
};

} // namespace kxtest
