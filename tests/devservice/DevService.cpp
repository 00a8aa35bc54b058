// keldrix-devservice: the development service of KELDRIX in one program. Inside the network lab (run it
// through tests/e2e/lab/in-lab.sh) it brings up the stack of the end-to-end tests with the application's own
// bundle identifier: the fake web API with a small catalogue (catalogue.json), the openvpn server of the lab,
// a strongSwan responder, and keldrix-tunneld with the provider registry and host configuration as installed.
// The application then finds everything through the environment this program prints.
//
//   keldrix-devservice [--env-file FILE] [--check-restored] [-- COMMAND...]
//
// Without a command it runs until SIGINT or SIGTERM. With one, it runs COMMAND in this namespace with the
// service's settings in its environment and ends with COMMAND's exit code; --check-restored then also fails
// when the client namespace's routes, rules, DNS or tunnel processes are not as they were before COMMAND.

#include "tests/e2e/E2ELab.h"
#include "tests/vpn/ikev2/StrongSwanSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBundleIdentifier = QStringLiteral("net.ZORVENTIAL.KELDRIXforMac");
const QString kIKEv2User = QStringLiteral("ike-demo");
const QString kIKEv2Password = QStringLiteral("ike-demo-Passw0rd");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void say(const QString &text)
{
    std::fprintf(stdout, "devservice: %s\n", qUtf8Printable(text));
    std::fflush(stdout);
}

/// The catalogue with its placeholders ("@NAME@" as a whole string) replaced by this lab's values.
QJsonValue fill(const QJsonValue &value, const QMap<QString, QString> &values)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text.size() > 2 && text.startsWith('@') && text.endsWith('@')
            && values.contains(text.mid(1, text.size() - 2)))
            return values.value(text.mid(1, text.size() - 2));
        return value;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(fill(item, values));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.insert(it.key(), fill(it.value(), values));
        return object;
    }
    return value;
}

/// What must be as before once the session ends: routes and rules of every table, DNS, tunnel processes.
QByteArray machineState(const kxtest::E2ELab &e2e)
{
    QByteArray state = kxtest::NetLab::run("ip", { "route", "show", "table", "all" })
        + kxtest::NetLab::run("ip", { "-6", "route", "show", "table", "all" }) + kxtest::NetLab::run("ip", { "rule" })
        + "resolv.conf:\n" + readFile("/etc/resolv.conf");
    state += "tunnel processes: " + QByteArray::number(e2e.tunnelProcesses().size()) + '\n';
    return state;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM end the service through the event loop, so everything comes down in order.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    QString envFile;
    bool checkRestored = false;
    QStringList command;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--env-file") && !arguments.isEmpty()) {
            envFile = arguments.takeFirst();
        } else if (argument == QLatin1String("--check-restored")) {
            checkRestored = true;
        } else if (argument == QLatin1String("--")) {
            command = arguments;
            break;
        } else {
            std::fprintf(stderr, "usage: keldrix-devservice [--env-file FILE] [--check-restored] [-- COMMAND...]\n");
            return 2;
        }
    }

    auto lab = kxtest::NetLab::fromEnvironment();
    if (!lab) {
        std::fprintf(stderr, "devservice: no network lab: %s\n", qUtf8Printable(kxtest::NetLab::skipReason()));
        return 77;
    }
    if (const auto tool = kxtest::StrongSwanSite::missingTool()) {
        std::fprintf(stderr, "devservice: strongSwan is missing (%s)\n", qUtf8Printable(*tool));
        return 77;
    }
    if (qEnvironmentVariableIsEmpty("KELDRIX_SOURCE_DIR"))
        qputenv("KELDRIX_SOURCE_DIR", KX_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("KX_EXTENSION_PATH"))
        qputenv("KX_EXTENSION_PATH", KX_EXTENSION_PATH);
    if (qEnvironmentVariableIsEmpty("KX_TUNNELD_PATH"))
        qputenv("KX_TUNNELD_PATH", KX_TUNNELD_PATH);

    // The responder's CA is made when it comes up; the catalogue names it, so it comes first.
    QDir().mkpath(lab->dir + "/strongswan");
    auto site = std::make_unique<kxtest::StrongSwanSite>(lab->dir + "/strongswan");
    const kxtest::StrongSwanSite::Settings responder { lab->srv, lab->cli, { { "vpn", lab->serverIP, lab->serverIP } },
        lab->ikev2Pool, kIKEv2User, kIKEv2Password, QString() };
    if (const auto error = site->up(responder)) {
        std::fprintf(stderr, "devservice: the strongSwan responder did not come up: %s\n", qUtf8Printable(*error));
        return 1;
    }

    const QByteArray catalogueText
        = readFile(qEnvironmentVariable("KELDRIX_SOURCE_DIR") + "/tests/devservice/catalogue.json");
    const QJsonDocument catalogue = QJsonDocument::fromJson(catalogueText);
    if (!catalogue.isObject()) {
        std::fprintf(stderr, "devservice: tests/devservice/catalogue.json is missing or no JSON object\n");
        return 1;
    }
    const QMap<QString, QString> values {
        { "SERVER_IP", lab->serverIP },
        { "OVPN_USER", lab->user },
        { "OVPN_PASSWORD", lab->password },
        { "OVPN_PROFILE", QString::fromUtf8(readFile(lab->profilePath)) },
        { "IKE_USER", kIKEv2User },
        { "IKE_PASSWORD", kIKEv2Password },
        { "IKE_CA", QString::fromLatin1(site->caPEM()) },
    };
    kxtest::E2ELab::Setup setup;
    setup.bundleIdentifier = kBundleIdentifier;
    setup.saveProfile = false;
    setup.routes = fill(catalogue.object().value("routes"), values).toArray();
    auto e2e = std::make_unique<kxtest::E2ELab>(*lab, setup);
    if (const auto error = e2e->start(site->clientVici())) {
        std::fprintf(stderr, "devservice: %s\n", qUtf8Printable(*error));
        return 1;
    }

    // An ordinary user of the group keldrix reaches the host's socket (root:keldrix 0660), the CA and the
    // device's sysfs copy by their names; the lab keeps its keys and secrets in folders of mode 0700.
    ::chmod(QFile::encodeName(lab->dir).constData(), 0711);

    const QMap<QString, QString> settings {
        { "KELDRIX_BASE_URL", "https://" + lab->apiHost },
        { "KELDRIX_CA_FILE", lab->caPath },
        { "KELDRIX_TUNNELD_SOCKET", lab->dir + "/tunneld.sock" },
        { "KELDRIX_SYSFS_ROOT", lab->dir + "/sysfs" },
        { "KX_DEV_TARGET_URL", QStringLiteral("http://%1:8080/whoami").arg(lab->targetIP) },
        { "KX_DEV_TUNNEL_POOLS", QStringLiteral("10.8.0.0/24 ") + lab->ikev2Pool },
        { "KX_DEV_REQUEST_LOG", lab->dir + "/requests.jsonl" },
        { "KX_DEV_HOST_LOG", lab->dir + "/host.err" },
    };
    QByteArray envText;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        qputenv(it.key().toLatin1().constData(), it.value().toUtf8());
        envText += it.key().toLatin1() + '=' + it.value().toUtf8() + '\n';
    }
    if (!envFile.isEmpty()) {
        QFile file(envFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(envText);
    }
    say(QStringLiteral("up in network namespace %1 (lab %2)").arg(lab->cli, lab->dir));
    say(QStringLiteral("web API %1 (fake, catalogue: accounts demo and demo-sub, password demo1234!)")
            .arg("https://" + lab->apiHost));
    say(QStringLiteral("openvpn server and strongSwan responder on %1; lab target %2")
            .arg(lab->serverIP, settings.value("KX_DEV_TARGET_URL")));
    say(QStringLiteral("keldrix-tunneld on %1").arg(settings.value("KELDRIX_TUNNELD_SOCKET")));

    // An IPv6 address the lab just made gets its local route only once duplicate address detection has
    // passed; taken before that, the state would differ afterwards by a route no session made.
    for (int i = 0; i < 50 && !kxtest::NetLab::run("ip", { "-6", "addr", "show", "tentative" }).trimmed().isEmpty();
         ++i)
        QThread::msleep(100);
    const QByteArray before = machineState(*e2e);
    int exitCode = 0;
    QProcess session;
    const int signalDescriptor = ::signalfd(-1, &stopSignals, SFD_CLOEXEC);
    QSocketNotifier stopNotifier(signalDescriptor, QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &application, [&] {
        signalfd_siginfo info {};
        if (::read(signalDescriptor, &info, sizeof info) != sizeof info)
            return;
        say(QStringLiteral("stopping"));
        if (session.state() != QProcess::NotRunning) {
            exitCode = 130;
            session.terminate();
        } else {
            application.exit(0);
        }
    });
    if (!command.isEmpty()) {
        // The child gets the ordinary signal mask back.
        session.setChildProcessModifier([] {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        session.setProcessChannelMode(QProcess::ForwardedChannels);
        session.setInputChannelMode(QProcess::ForwardedInputChannel);
        QObject::connect(&session, &QProcess::finished, &application, [&](int code, QProcess::ExitStatus status) {
            if (exitCode == 0)
                exitCode = status == QProcess::NormalExit ? code : 1;
            application.exit(0);
        });
        session.start(command.first(), command.mid(1));
        if (!session.waitForStarted(10000)) {
            std::fprintf(stderr, "devservice: cannot start %s\n", qUtf8Printable(command.first()));
            return 1;
        }
    } else {
        say(QStringLiteral("running; stop with Ctrl-C"));
    }
    application.exec();

    if (!command.isEmpty() && checkRestored) {
        // The tunnel host undoes what a tunnel changed when it ends; give it the time a stop takes.
        QByteArray after;
        for (int i = 0; i < 200; ++i) {
            after = machineState(*e2e);
            if (after == before)
                break;
            QThread::msleep(100);
        }
        if (after != before) {
            std::fprintf(stderr,
                "devservice: the client namespace is not as before the session.\nbefore:\n%s\nafter:\n%s\n",
                before.constData(), after.constData());
            if (exitCode == 0)
                exitCode = 3;
        } else {
            say(QStringLiteral("routes, rules, DNS and tunnel processes are as before the session"));
        }
    }
    e2e.reset();
    site.reset();
    say(QStringLiteral("down"));
    return exitCode;
}
