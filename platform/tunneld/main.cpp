// keldrix-tunneld: the tunnel host. Keeps the tunnel profiles, runs their
// providers as root and answers the application over its socket.

#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/SleepMonitor.h"
#include "platform/tunneld/TunnelHost.h"
#include "platform/tunneld/TunnelModule.h"
#include "platform/tunneld/personal/PersonalVPNModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace kx;
using namespace kx::tunneld;

namespace {
const QString kDefaultProfileDirectory = QStringLiteral("/var/lib/keldrix-tunneld/profiles");
const QString kDefaultProviderDirectory = QStringLiteral("/etc/keldrix-tunneld/providers");

Duration milliseconds(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    bool ok = false;
    const auto value = parser.value(option).toLongLong(&ok);
    if (!ok || value <= 0) {
        qCritical().noquote() << "bad value for --" + option.names().first();
        std::exit(2);
    }
    return std::chrono::milliseconds(value);
}

QCoro::Task<void> shutDown(std::shared_ptr<TunnelModule> tunnels)
{
    co_await tunnels->shutdown();
    QCoreApplication::quit();
}
} // namespace

int main(int argc, char **argv)
{
    // SIGTERM and SIGINT arrive through a descriptor so the host can stop its tunnels first.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalDescriptor = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("keldrix-tunneld"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KELDRIX tunnel host"));
    parser.addHelpOption();
    QCommandLineOption socketOption(
        QStringLiteral("socket"), QStringLiteral("Socket path."), QStringLiteral("path"), hostlink::kDefaultSocketPath);
    QCommandLineOption profilesOption(QStringLiteral("profiles"), QStringLiteral("Profile directory."),
        QStringLiteral("dir"), kDefaultProfileDirectory);
    QCommandLineOption providersOption(QStringLiteral("providers"),
        QStringLiteral("Provider registry: bundle identifier -> executable."), QStringLiteral("dir"),
        kDefaultProviderDirectory);
    QCommandLineOption backoffOption(QStringLiteral("backoff-ms"), QStringLiteral("First on-demand restart delay."),
        QStringLiteral("ms"), QStringLiteral("5000"));
    QCommandLineOption backoffMaxOption(QStringLiteral("backoff-max-ms"),
        QStringLiteral("Longest on-demand restart delay."), QStringLiteral("ms"), QStringLiteral("300000"));
    QCommandLineOption graceOption(QStringLiteral("stop-grace-ms"),
        QStringLiteral("Time a provider gets to stop before it is terminated."), QStringLiteral("ms"),
        QStringLiteral("5000"));
    parser.addOptions({ socketOption, profilesOption, providersOption, backoffOption, backoffMaxOption, graceOption });
    parser.addOptions(PersonalVPNModule::options());
    parser.process(app);

    TunnelModule::Settings settings;
    settings.profileDirectory = parser.value(profilesOption);
    settings.providerDirectory = parser.value(providersOption);
    settings.backoffBase = milliseconds(parser, backoffOption);
    settings.backoffMax = milliseconds(parser, backoffMaxOption);
    settings.timing.stopGrace = milliseconds(parser, graceOption);
    settings.timing.killGrace = settings.timing.stopGrace;

    TunnelHost host;
    auto tunnels = std::make_shared<TunnelModule>(settings, host);
    try {
        tunnels->open();
        host.addModule(tunnels);
        auto personalVPN = std::make_shared<PersonalVPNModule>(PersonalVPNModule::settingsFrom(parser), host);
        personalVPN->open();
        host.addModule(personalVPN);
        // Further modules register here with host.addModule(...).
        host.listen(parser.value(socketOption));
    } catch (const std::exception &error) {
        qCritical().noquote() << "keldrix-tunneld cannot start:" << error.what();
        return 1;
    }

    SleepMonitor sleepMonitor(host);
    sleepMonitor.start();

    QSocketNotifier signalNotifier(signalDescriptor, QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        signalfd_siginfo info {};
        while (::read(signalDescriptor, &info, sizeof(info)) == sizeof(info)) { }
        if (stopping)
            return;
        stopping = true;
        shutDown(tunnels);
    });

    qInfo().noquote() << "keldrix-tunneld listening on" << parser.value(socketOption);
    return app.exec();
}
