// keldrix-tunneld: the tunnel host. Keeps the tunnel profiles, runs their
// providers as root and answers the application over its socket.

#include "platform/async/Detach.h"
#include "platform/build/ServiceAddress.h"
#include "platform/hostlink/Protocol.h"
#include "platform/tunneld/NetworkChangeRecord.h"
#include "platform/tunneld/ProfileWriter.h"
#include "platform/tunneld/SleepMonitor.h"
#include "platform/tunneld/TunnelHost.h"
#include "platform/tunneld/TunnelModule.h"
#include "platform/tunneld/TunneldLog.h"
#include "platform/tunneld/personal/PersonalVPNModule.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <csignal>
#include <limits>
#include <memory>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace kx;
using namespace kx::tunneld;

namespace {
const QString kDefaultProfileDirectory = QStringLiteral("/var/lib/keldrix-tunneld/profiles");
const QString kDefaultProviderDirectory = QStringLiteral("/etc/keldrix-tunneld/providers");
/// EX_CONFIG: the service unit does not restart the host after it.
constexpr int kExitConfigurationFault = 78;
const QString kDefaultNetworkRecord = QStringLiteral("/var/lib/keldrix-tunneld/network-changes.json");

qint64 positive(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    return numberOption(parser, option.names().first(), 1, std::numeric_limits<int>::max());
}

Duration milliseconds(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    return std::chrono::milliseconds(positive(parser, option));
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
    QCommandLineOption networkRecordOption(QStringLiteral("network-record"),
        QStringLiteral("File recording the network changes of running tunnels."), QStringLiteral("file"),
        kDefaultNetworkRecord);
    QCommandLineOption groupOption(QStringLiteral("group"),
        QStringLiteral("Group whose members may use the host besides root."), QStringLiteral("name"),
        QStringLiteral("keldrix"));
    QCommandLineOption webAPIOption(QStringLiteral("web-api-config"),
        QStringLiteral("The allowed web APIs and their CA files."), QStringLiteral("file"), WebAPIPolicy::defaultPath);
    QCommandLineOption sharedOption(QStringLiteral("shared-base"),
        QStringLiteral("Where the applications' per-user shared folders are made."), QStringLiteral("dir"),
        SharedDirectories::defaultBase);
    QCommandLineOption queuedStartOption(QStringLiteral("queued-start-timeout-ms"),
        QStringLiteral("How long a start waits for the user's other tunnel to end before it is dropped."),
        QStringLiteral("ms"), QStringLiteral("30000"));
    parser.addOptions({ socketOption, profilesOption, providersOption, backoffOption, backoffMaxOption, graceOption,
        networkRecordOption, groupOption, webAPIOption, sharedOption, queuedStartOption });
    parser.addOptions(PersonalVPNModule::options());
    parser.addOptions(HostBounds::options());
    parser.process(app);
    const HostBounds bounds = HostBounds::from(parser);

    TunnelModule::Settings settings;
    settings.profileDirectory = parser.value(profilesOption);
    settings.providerDirectory = parser.value(providersOption);
    settings.webAPIConfig = parser.value(webAPIOption);
    settings.defaultWebAPI = defaultAPIBaseURL();
    settings.sharedBase = parser.value(sharedOption);
    settings.backoffBase = milliseconds(parser, backoffOption);
    settings.backoffMax = milliseconds(parser, backoffMaxOption);
    settings.timing.stopGrace = milliseconds(parser, graceOption);
    settings.timing.killGrace = settings.timing.stopGrace;
    settings.queuedStartTimeout = milliseconds(parser, queuedStartOption);
    settings.bounds = bounds;

    // The one thread that writes both modules' profile files; it outlives the modules.
    const auto writer = std::make_shared<ProfileWriter>();
    settings.writer = writer;

    TunnelHost::Settings hostSettings;
    hostSettings.group = parser.value(groupOption);
    hostSettings.bounds = bounds;
    TunnelHost host(hostSettings);
    std::shared_ptr<TunnelModule> tunnels;
    std::shared_ptr<PersonalVPNModule> personalVPN;
    try {
        // What tunnels of a previous run (or their host) left behind is undone before anything starts.
        settings.networkRecord = std::make_shared<NetworkChangeRecord>(
            NetworkChangeRecord::Options { .path = parser.value(networkRecordOption) });
        settings.networkRecord->open(PersonalVPNModule::isOwnHolder);
        // One tunnel for the machine, whichever kind: both modules take the same slot.
        settings.slot = std::make_shared<TunnelSlot>();
        tunnels = std::make_shared<TunnelModule>(settings, host);
        tunnels->open();
        host.addModule(tunnels);
        auto personalSettings = PersonalVPNModule::settingsFrom(parser);
        personalSettings.networkRecord = settings.networkRecord;
        personalSettings.slot = settings.slot;
        personalSettings.queuedStartTimeout = settings.queuedStartTimeout;
        personalSettings.bounds = bounds;
        personalSettings.writer = writer;
        personalVPN = std::make_shared<PersonalVPNModule>(personalSettings, host);
        personalVPN->open();
        host.addModule(personalVPN);
        // Further modules register here with host.addModule(...).
        host.listen(parser.value(socketOption));
    } catch (const TunnelHost::DescriptorFloor &error) {
        // A configuration fault: starting again would fail the same way.
        qCCritical(lcTunneld).noquote() << "keldrix-tunneld cannot start:" << error.what();
        return kExitConfigurationFault;
    } catch (const std::exception &error) {
        qCCritical(lcTunneld).noquote() << "keldrix-tunneld cannot start:" << error.what();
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
        detach(&app, shutDown(tunnels), "shutdown");
    });

    qCInfo(lcTunneld).noquote() << "keldrix-tunneld listening on" << parser.value(socketOption);
    const int status = app.exec();
    // Saves and removals already taken reach the disk before the modules go (bounded: a disk that does not
    // answer is left behind).
    writer->finish(ProfileWriter::stopWait);
    // However the event loop ended, the machine is left as it was: the personal VPN's tunnels leave charon
    // first, then every network change still recorded is undone, those of a change being made included.
    // Coroutines still waiting never resume and hold nothing back.
    personalVPN->close();
    settings.networkRecord->close();
    return status;
}
