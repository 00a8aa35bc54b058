/*
 * Runs an openvpn child process and drives it over its management interface, reporting progress to
 * an OpenVPNAdapterDelegate. The expected order is applyConfiguration, then provideCredentials if
 * needed, then connect, and later disconnect. A run always ends with a disconnected event and the
 * finished signal. The profile reaches openvpn through a memory file, and commands go over a Unix
 * socket in a private directory that accepts one client: the child itself. "connected" is reported
 * only once openvpn says CONNECTED and the delegate has applied the tunnel's network settings. A
 * generation counter discards settings callbacks that belong to an earlier UP. Four single-shot
 * timers bound the connection, the settings step and the process's exit, and delay reconnects.
 */
#include "tunnel/openvpn/OpenVPNAdapter.h"

#include "tunnel/openvpn/OpenVPNEventMap.h"
#include "tunnel/openvpn/OpenVPNProfileFilter.h"
#include "tunnel/openvpn/OpenVPNTunnelEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <fcntl.h>
#include <signal.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx {

namespace {

using Kind = OpenVPNManagementMessage::Kind;
using Code = OpenVPNAdapterError::Code;

constexpr auto kAuthFailed = "AUTH_FAILED";
constexpr auto kConnectionTimeout = "CONNECTION_TIMEOUT";
// How long an exited openvpn's last management lines may take to arrive.
// The process is gone, so its end of the socket is closed and the wait
// normally ends at once, at end of stream.
constexpr std::chrono::milliseconds kManagementDrainLimit { 2000 };

// SO_PEERCRED gives the connecting process's pid. On failure, -1 cannot match the child's pid, so
// the connection is refused.
pid_t peerPid(qintptr descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.pid;
}

} // namespace

OpenVPNAdapter::OpenVPNAdapter(OpenVPNAdapterDelegate *delegate, Options options, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_options(std::move(options))
{
    m_connectTimer.setSingleShot(true);
    m_settingsTimer.setSingleShot(true);
    m_killTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    // The timeout only matters before the connection has been reported.
    QObject::connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (!m_connectedReported)
            fail(Code::engineError, QLatin1String(kConnectionTimeout));
    });
    QObject::connect(&m_settingsTimer, &QTimer::timeout, this, [this] {
        ++m_tunnelGeneration; // a late completion no longer counts
        fail(Code::networkSettingsFailed, QStringLiteral("network settings were not applied in time"));
    });
    // A negative pid signals the whole process group, which the child made for itself at start.
    QObject::connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (isRunning())
            ::kill(-pid_t(m_process->processId()), SIGKILL);
    });
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        // In openvpn, SIGUSR1 restarts the connection without ending the process.
        if (m_management && !m_stopping)
            send("signal SIGUSR1");
    });
}

OpenVPNAdapter::~OpenVPNAdapter()
{
    // No report reaches a delegate that may be going away itself.
    if (m_process)
        m_process->disconnect(this);
    if (isRunning()) {
        // The process group, so nothing openvpn started outlives us.
        ::kill(-pid_t(m_process->processId()), SIGTERM);
        // SIGTERM goes first; SIGKILL follows only if the group has not exited within exitGrace.
        if (!m_process->waitForFinished(int(m_options.exitGrace.count())))
            ::kill(-pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished(1000);
    }
    cleanUp();
}

OpenVPNConfigurationEvaluation OpenVPNAdapter::applyConfiguration(const OpenVPNConfiguration &configuration)
{
    const auto filtered = OpenVPNProfileFilter::filter(configuration.fileContent);
    m_profile = filtered.text;
    m_configuration = configuration;
    // Credentials given for a previous profile do not carry over to this one.
    m_credentials.reset();
    return { filtered.autologin };
}

void OpenVPNAdapter::provideCredentials(const OpenVPNCredentials &credentials)
{
    // Quoting rejects line breaks, and checking here lets the password step quote without a catch.
    // An empty password is allowed; an empty user name is not.
    try {
        OpenVPNManagementParser::quote(credentials.username);
        OpenVPNManagementParser::quote(credentials.password);
    } catch (const std::invalid_argument &) {
        throw OpenVPNAdapterError(Code::credentialsRefused, QStringLiteral("credentials hold a line break"));
    }
    if (credentials.username.isEmpty())
        throw OpenVPNAdapterError(Code::credentialsRefused, QStringLiteral("no user name"));
    m_credentials = credentials;
}

bool OpenVPNAdapter::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 OpenVPNAdapter::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

void OpenVPNAdapter::connect(OpenVPNAdapterPacketFlow *packetFlow)
{
    m_packetFlow = packetFlow;
    if (!m_profile) {
        fail(Code::engineFailed, QStringLiteral("no configuration applied"));
        return;
    }
    // A previous run is killed without being reported: disconnecting from its signals first keeps
    // its exit from reaching the delegate.
    if (isRunning()) {
        m_process->disconnect(this);
        ::kill(-pid_t(m_process->processId()), SIGKILL);
        m_process->waitForFinished(1000);
    }
    cleanUp();
    // Per-run flags go back to the start. A new parser drops any half-read message left over from
    // the old socket.
    m_stopping = false;
    m_fatalReported = false;
    m_paused = false;
    m_pauseReported = false;
    m_settingsApplied = false;
    m_engineConnected = false;
    m_connectedReported = false;
    m_notificationsOn = false;
    m_earlyOutput.clear();
    m_parser = {};

    m_runtimeDir
        = std::make_unique<QTemporaryDir>(QDir(m_options.runtimeDirectory).filePath(QStringLiteral("kx-ovpn-XXXXXX")));
    if (!m_runtimeDir->isValid()) {
        fail(Code::engineFailed,
            QStringLiteral("cannot make a private directory in %1").arg(m_options.runtimeDirectory));
        return;
    }
    const QString socketPath = m_runtimeDir->filePath(QStringLiteral("mgmt.sock"));
    m_server = new QLocalServer(this);
    // Only processes of the same user may connect; peerPid narrows it further to the child.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        fail(Code::engineFailed, QStringLiteral("cannot listen for openvpn: %1").arg(m_server->errorString()));
        return;
    }
    QObject::connect(m_server, &QLocalServer::newConnection, this, &OpenVPNAdapter::onNewConnection);

    // The profile never touches a disk: openvpn reads it from a memory file.
    m_profileFd = ::memfd_create("kx-profile", MFD_CLOEXEC);
    // The whole profile must be written, or the run fails. MFD_CLOEXEC keeps the file from leaking
    // into any other child.
    if (m_profileFd < 0 || ::write(m_profileFd, m_profile->constData(), m_profile->size()) != m_profile->size()) {
        fail(Code::engineFailed, QStringLiteral("cannot hand the profile to openvpn"));
        return;
    }
    ::lseek(m_profileFd, 0, SEEK_SET);

    const int fd = m_profileFd;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // This runs in the child before exec. PR_SET_PDEATHSIG ends openvpn if this process dies.
    // setpgid makes openvpn a group leader, so signalling the negative pid reaches anything it
    // starts.
    m_process->setChildProcessModifier([fd] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setpgid(0, 0);
        ::fcntl(fd, F_SETFD, 0); // only this child inherits the profile
    });
    // The management options make openvpn wait at a hold, ask for secrets over the socket and
    // announce the device going up and down. The noexec options leave addresses and routes to the
    // delegate. With auth-retry none, a refused password ends the run instead of being asked for
    // again.
    QStringList arguments {
        QStringLiteral("--config"),
        QStringLiteral("/dev/fd/%1").arg(fd),
        // Everything below comes after the profile and so overrides it.
        QStringLiteral("--dev"),
        m_options.deviceName,
        QStringLiteral("--dev-type"),
        QStringLiteral("tun"),
        QStringLiteral("--management"),
        socketPath,
        QStringLiteral("unix"),
        QStringLiteral("--management-client"),
        QStringLiteral("--management-hold"),
        QStringLiteral("--management-query-passwords"),
        QStringLiteral("--management-up-down"),
        QStringLiteral("--ifconfig-noexec"),
        QStringLiteral("--route-noexec"),
        QStringLiteral("--script-security"),
        QStringLiteral("1"),
        QStringLiteral("--auth-retry"),
        QStringLiteral("none"),
        QStringLiteral("--auth-nocache"),
        // The peer must hold a certificate made for a server, not another client's.
        QStringLiteral("--remote-cert-tls"),
        QStringLiteral("server"),
        QStringLiteral("--verb"),
        QStringLiteral("3"),
    };
    QObject::connect(m_process, &QProcess::readyRead, this, &OpenVPNAdapter::onProcessOutput);
    QObject::connect(m_process, &QProcess::finished, this, &OpenVPNAdapter::onProcessFinished);
    QObject::connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A process that never started emits no finished(). This handler therefore reports the
        // failure, the disconnected event and finished itself. Setting m_fatalReported first keeps
        // anything later from adding a second error.
        if (error == QProcess::FailedToStart) {
            m_fatalReported = true;
            fail(Code::engineFailed, QStringLiteral("cannot start %1").arg(m_options.program));
            m_delegate->handleEvent(int(OpenVPNAdapterEvent::disconnected), std::nullopt);
            cleanUp();
            emit finished();
        }
    });
    m_process->start(m_options.program, arguments);
    // A timeout of 0 or less means no connect deadline.
    if (m_configuration.connectionTimeout > 0)
        m_connectTimer.start(std::chrono::seconds(m_configuration.connectionTimeout));
}

void OpenVPNAdapter::reconnect(std::chrono::milliseconds interval)
{
    // A second call before the timer fires restarts it with the new interval.
    m_reconnectTimer.start(interval);
}

void OpenVPNAdapter::pause(const QString &reason)
{
    // Pausing needs the management socket and does nothing if already paused. "hold on" makes the
    // SIGUSR1 restart stop at a hold, where handle() reports the pause.
    if (!m_management || m_paused)
        return;
    m_paused = true;
    m_pauseReported = false;
    m_pauseReason = reason;
    send("hold on");
    send("signal SIGUSR1");
}

void OpenVPNAdapter::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    if (m_management) {
        send("hold off");
        send("hold release");
    }
    // The resume event is reported even when the socket is gone.
    m_delegate->handleEvent(int(OpenVPNAdapterEvent::resume), std::nullopt);
}

void OpenVPNAdapter::disconnect()
{
    m_reconnectTimer.stop();
    m_connectTimer.stop();
    if (!isRunning())
        return;
    // m_stopping keeps onProcessFinished from reporting the exit as an error.
    m_stopping = true;
    if (m_management)
        send("signal SIGTERM");
    else
        ::kill(pid_t(m_process->processId()), SIGTERM);
    // Only the first call sets the deadline, so repeated disconnects do not postpone the SIGKILL.
    if (!m_killTimer.isActive())
        m_killTimer.start(m_options.exitGrace);
}

void OpenVPNAdapter::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Only our own openvpn may drive the tunnel through this socket.
        if (m_management || !isRunning() || peerPid(socket->socketDescriptor()) != pid_t(m_process->processId())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_management = socket;
        QObject::connect(socket, &QLocalSocket::readyRead, this, &OpenVPNAdapter::onManagementReadable);
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // One client, then nobody else can connect: the socket and its private
        // directory go now, so nothing stays behind however the process ends.
        m_server->close();
        m_runtimeDir.reset();
    }
}

void OpenVPNAdapter::onManagementReadable()
{
    while (m_management && m_management->canReadLine())
        handleManagementLine(m_management->readLine());
}

void OpenVPNAdapter::handleManagementLine(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // The parser may return nothing for a line; only completed messages reach handle().
    if (auto message = m_parser.feed(QString::fromUtf8(line)))
        handle(*message);
}

void OpenVPNAdapter::drainManagement()
{
    // The exit can be noticed before the socket is read: what openvpn said
    // last (a refused password, a fatal error) is still queued there and
    // explains the exit better than its status does.
    const QDeadlineTimer deadline(kManagementDrainLimit);
    // Handling a line can call fail(), and cleanUp can clear m_management, which is why the loop
    // checks the pointer again. The total wait is capped by kManagementDrainLimit.
    while (m_management) {
        onManagementReadable();
        if (!m_management || m_management->state() != QLocalSocket::ConnectedState)
            break;
        if (deadline.hasExpired() || !m_management->waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    onManagementReadable();
    // A last line without its line break still counts.
    if (m_management && m_management->bytesAvailable() > 0)
        handleManagementLine(m_management->readAll());
}

void OpenVPNAdapter::onProcessOutput()
{
    while (m_process && m_process->canReadLine()) {
        // With MergedChannels, stderr arrives here too.
        const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
        // Once the management interface talks, it carries the log; until then
        // openvpn's own output is all there is to explain a failure.
        if (!m_management && !line.isEmpty()) {
            m_earlyOutput << line;
            m_delegate->handleLog(line);
        }
    }
}

void OpenVPNAdapter::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    m_killTimer.stop();
    m_connectTimer.stop();
    m_settingsTimer.stop();
    m_reconnectTimer.stop();
    onProcessOutput();
    // Draining comes before the check below. A fatal error or refused password queued on the
    // socket then sets m_fatalReported through fail(), and the generic "openvpn exited" error is
    // skipped. For example, after AUTH_FAILED the delegate gets that error alone.
    drainManagement();
    if (!m_stopping && !m_fatalReported) {
        m_fatalReported = true;
        const QString message = status == QProcess::NormalExit
            ? QStringLiteral("openvpn exited (status %1)").arg(exitCode)
            : QStringLiteral("openvpn exited (signal)");
        m_delegate->handleError(OpenVPNAdapterError(Code::engineFailed, message, true));
    }
    cleanUp();
    // Reported whatever the cause, after cleanUp, so the delegate sees the adapter without a
    // socket or profile file.
    m_delegate->handleEvent(int(OpenVPNAdapterEvent::disconnected), std::nullopt);
    emit finished();
}

void OpenVPNAdapter::cleanUp()
{
    if (m_management) {
        // Only this object's slots are cut. The socket's own disconnected→deleteLater link stays,
        // and aborting is enough to end it.
        m_management->disconnect(this);
        m_management->abort();
        m_management->deleteLater();
    }
    m_management.clear();
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    m_runtimeDir.reset();
    if (m_profileFd >= 0) {
        ::close(m_profileFd);
        m_profileFd = -1;
    }
    // A process still running keeps its object, so its finished signal can still arrive.
    if (m_process && m_process->state() == QProcess::NotRunning) {
        m_process->deleteLater();
        m_process = nullptr;
    }
}

void OpenVPNAdapter::send(const QByteArray &command)
{
    // Commands carry credentials: they are written, never logged.
    if (m_management)
        m_management->write(command + '\n');
}

void OpenVPNAdapter::fail(Code code, const QString &message)
{
    // Marking the failure first means the process exit that follows adds no second error.
    m_fatalReported = true;
    m_delegate->handleError(OpenVPNAdapterError(code, message, true));
    // disconnect() then stops openvpn, or does nothing if it is not running.
    disconnect();
}

void OpenVPNAdapter::handle(const OpenVPNManagementMessage &message)
{
    switch (message.kind) {
    case Kind::hold:
        if (m_paused) {
            if (!m_pauseReported) {
                m_pauseReported = true;
                m_delegate->handleEvent(int(OpenVPNAdapterEvent::pause), m_pauseReason);
            }
            return;
        }
        // Notifications are switched on once per run, at the first hold, before releasing it.
        if (!m_notificationsOn) {
            m_notificationsOn = true;
            send("state on");
            send("log on");
        }
        send("hold release");
        return;
    case Kind::passwordNeeded:
        if (message.name == QLatin1String("Auth")) {
            if (!m_credentials) {
                fail(Code::credentialsRefused, QStringLiteral("the profile needs a user name and password"));
                return;
            }
            // Already checked in provideCredentials, so quoting cannot throw here.
            send("username \"Auth\" " + OpenVPNManagementParser::quote(m_credentials->username));
            send("password \"Auth\" " + OpenVPNManagementParser::quote(m_credentials->password));
        } else if (message.name == QLatin1String("Private Key")) {
            try {
                // The private-key password was not checked before, so a line break is caught here.
                send("password \"Private Key\" " + OpenVPNManagementParser::quote(m_configuration.privateKeyPassword));
            } catch (const std::invalid_argument &) {
                fail(Code::credentialsRefused, QStringLiteral("the private-key password holds a line break"));
            }
        } else {
            fail(Code::credentialsRefused, QStringLiteral("openvpn asks for an unsupported secret"));
        }
        return;
    case Kind::passwordFailed:
        if (message.name == QLatin1String("Auth")) {
            m_delegate->handleLog(QLatin1String(kAuthFailed));
            fail(Code::engineError, QLatin1String(kAuthFailed));
        } else {
            fail(Code::engineError, QStringLiteral("%1 was refused").arg(message.name));
        }
        return;
    case Kind::fatal:
        fail(Code::engineError, message.text);
        return;
    case Kind::state:
        handleState(message.name, message.text);
        return;
    case Kind::log:
        m_delegate->handleLog(message.text);
        // Log lines whose name holds W are also raised as warnings.
        if (message.name.contains(QLatin1Char('W')))
            m_delegate->handleEvent(int(OpenVPNAdapterEvent::warn), message.text);
        return;
    case Kind::info:
        m_delegate->handleEvent(int(OpenVPNAdapterEvent::info), message.text);
        return;
    case Kind::updown:
        if (message.name == QLatin1String("UP")) {
            handleTunnelUp(message.environment);
        } else {
            // The device is gone; the next UP brings settings for the new one.
            ++m_tunnelGeneration;
            m_settingsTimer.stop();
            m_settingsApplied = false;
        }
        return;
    case Kind::passwordOther:
    case Kind::bytecount:
    case Kind::success:
    case Kind::error:
    case Kind::other:
        return;
    }
}

void OpenVPNAdapter::handleState(const QString &state, const QString &description)
{
    if (state == QLatin1String("CONNECTED")) {
        m_engineConnected = true;
        reportConnectedIfReady();
        return;
    }
    // Clearing both flags means the next CONNECTED is reported again only after fresh settings.
    if (state == QLatin1String("RECONNECTING")) {
        m_engineConnected = false;
        m_connectedReported = false;
        if (m_paused)
            return; // our own pause, reported as such at the hold
    }
    const auto event = openVPNEventForState(state);
    if (!event)
        return;
    // The detail is "STATE" alone or "STATE,description", for example "WAIT" or
    // "RECONNECTING,SIGUSR1".
    m_delegate->handleEvent(int(*event), description.isEmpty() ? state : state + QLatin1Char(',') + description);
}

void OpenVPNAdapter::handleTunnelUp(const QMap<QString, QString> &environment)
{
    NetworkSettings settings = OpenVPNTunnelEnvironment::networkSettings(environment);
    if (settings.interfaceName.isEmpty())
        settings.interfaceName = m_options.deviceName;
    // The callback keeps this generation number; a later UP, DOWN or settings timeout makes it
    // stale.
    const quint64 generation = ++m_tunnelGeneration;
    m_settingsApplied = false;
    m_settingsTimer.start(m_options.settingsTimeout);
    // QPointer lets a callback that arrives after this adapter is destroyed do nothing.
    QPointer<OpenVPNAdapter> self(this);
    m_delegate->configureTunnel(settings, [self, generation](std::optional<QString> error) {
        if (!self || generation != self->m_tunnelGeneration)
            return;
        self->m_settingsTimer.stop();
        if (error) {
            self->fail(Code::networkSettingsFailed, *error);
            return;
        }
        self->m_settingsApplied = true;
        self->reportConnectedIfReady();
    });
}

void OpenVPNAdapter::reportConnectedIfReady()
{
    // Both conditions can come true in either order, and this runs after each one. Whichever
    // arrives second triggers the single report.
    if (!m_engineConnected || !m_settingsApplied || m_connectedReported)
        return;
    m_connectedReported = true;
    m_connectTimer.stop();
    m_delegate->handleEvent(int(OpenVPNAdapterEvent::connected), QStringLiteral("CONNECTED"));
}

} // namespace kx
