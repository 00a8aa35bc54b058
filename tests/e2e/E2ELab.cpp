/*
 * Runs the end-to-end lab around a network namespace. start() copies the extension into a provider
 * folder named after the bundle identifier and spawns the fake web API with a scenario file. It
 * then writes a sysfs copy and a web-API configuration, starts keldrix-tunneld and connects a
 * HostClient to its socket. With saveProfile set, it also writes a refresh token and saves a
 * tunnel profile through a TunnelProviderManager, which the tunnel methods rely on. Tests rewrite
 * the fake API's answers, read its request log and find tunnel processes through /proc. The
 * destructor stops the tunnel, then the host, then the fake API.
 */
#include "tests/e2e/E2ELab.h"

#include "platform/hostlink/PlatformError.h"
#include "tests/support/RunTask.h"
#include "tunnel/config/MainBundle.h"
#include "tunnel/storage/KeychainStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {

namespace {

// Gives an empty array when the file is missing or unreadable, so callers treat an absent file
// like an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds limit)
{
    return kxtest::spinUntil(predicate, limit);
}

// One route's response as the scenario file holds it: an HTTP status and a JSON body.
QJsonObject answer(int status, const QJsonValue &body)
{
    return QJsonObject { { "status", status }, { "body", body } };
}

// The service's wrapper inside a body: a boolean status and a data value.
QJsonObject envelope(bool status, const QJsonValue &data)
{
    return QJsonObject { { "status", status }, { "data", data } };
}

QJsonObject route(const QString &path, const QJsonObject &response)
{
    return QJsonObject { { "path", path }, { "response", response } };
}

} // namespace

E2ELab::E2ELab(NetLab lab)
    : E2ELab(std::move(lab), Setup {})
{ }

E2ELab::E2ELab(NetLab lab, Setup setup)
    : m_lab(std::move(lab))
    , m_setup(std::move(setup))
{
    // Without a given identifier, the bundle is net.kxe2e followed by the lab id; for example, id
    // 'ab12' gives 'net.kxe2eab12'. That name sets the extension's file name and the keychain
    // group.
    m_bundle = m_setup.bundleIdentifier.isEmpty() ? QStringLiteral("net.kxe2e") + m_lab.id : m_setup.bundleIdentifier;
}

E2ELab::~E2ELab()
{
    // A manager exists only after a saved profile. A tunnel that is still up is stopped and given
    // 10 seconds to report disconnected before the host goes.
    if (m_manager && tunnelStatus() != kx::VPNStatus::disconnected) {
        stopTunnel();
        waitForStatus(kx::VPNStatus::disconnected, std::chrono::seconds(10));
    }
    // The manager goes before the client because it was built on the client's raw pointer.
    m_manager.reset();
    m_client.reset();
    // The host first gets terminate(); kill() is used only if it has not ended after 10 seconds.
    if (m_host.state() != QProcess::NotRunning) {
        m_host.terminate();
        if (!m_host.waitForFinished(10000)) {
            m_host.kill();
            m_host.waitForFinished(2000);
        }
    }
    // fakeapi is the name the fake API was spawned under in start().
    m_lab.lab({ "kill", "fakeapi" });
    // A run's own folder goes; the application's is the installed host's too and stays.
    if (m_setup.bundleIdentifier.isEmpty())
        QDir(sharedRoot()).removeRecursively();
}

QString E2ELab::sharedDirectory() const
{
    // One folder per effective user id below the shared root, where status.data lives.
    return sharedRoot() + QLatin1Char('/') + QString::number(::geteuid());
}

E2ELab::Answers E2ELab::defaultAnswers() const
{
    Answers answers;
    answers.serverIP = m_lab.serverIP;
    answers.accessID = m_lab.user;
    answers.accessPassword = m_lab.password;
    answers.profile = QString::fromUtf8(readAll(m_lab.profilePath));
    return answers;
}

void E2ELab::beginRun(const std::function<void(Answers &)> &change)
{
    // Starts a test step from the lab's defaults plus the caller's changes. It then clears the
    // status file and the request log, so the step sees only its own effects.
    Answers answers = defaultAnswers();
    change(answers);
    setAnswers(answers);
    removeStatusFile();
    clearRequests();
}

void E2ELab::setAnswers(const Answers &a)
{
    // The scenario holds Setup's routes first, then the fixed routes below. A restartStatus of 401
    // gives an 'expired' failure; any other status gives the restart flag with an empty code and
    // message.
    const QJsonObject empty { { "code", "" }, { "message", "" } };
    QJsonArray routes = m_setup.routes;
    routes.append(route("/api/v1/config/version/mac",
        answer(200, envelope(true, QJsonObject { { "platform", "mac" }, { "version", "1.0.0" } }))));
    routes.append(route("/api/v1/app/restart/status",
        answer(a.restartStatus,
            a.restartStatus == 401
                ? QJsonValue(envelope(false, QJsonObject { { "code", "401" }, { "message", "expired" } }))
                : QJsonValue(envelope(a.restart, empty)))));
    routes.append(route("/api/v2/app/service/S1",
        answer(200,
            envelope(true,
                QJsonObject { { "no", 1 }, { "subId", "S1" }, { "srvType", a.serviceType }, { "pubIp", a.publicIP },
                    { "serviceEndedYn", a.endedService ? "Y" : "N" } }))));
    routes.append(route("/api/v2/app/terminate",
        answer(200,
            envelope(a.terminateAccepted,
                a.terminateAccepted
                    ? empty
                    : QJsonObject { { "code", a.terminateCode }, { "message", a.terminateMessage } }))));
    routes.append(route("/api/v2/app/connect",
        answer(200,
            envelope(true,
                QJsonObject { { "pip", a.publicIP }, { "sip", a.serverIP }, { "aid", a.accessID },
                    { "apw", a.accessPassword }, { "cert", a.profile } }))));
    routes.append(route("/api/v2/app/terminated", answer(200, envelope(true, empty))));
    routes.append(route("/api/v1/app/error", answer(200, envelope(true, empty))));
    const QByteArray scenario = QJsonDocument(QJsonObject { { "routes", routes } }).toJson(QJsonDocument::Compact);
    const QString path = m_lab.dir + "/scenario.json";
    // The scenario is written to a .new file and renamed over scenario.json, so it is replaced as
    // a whole. If the file cannot be opened, the old scenario stays.
    QFile file(path + ".new");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(scenario);
        file.close();
        ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData());
    }
}

// Returns an error message, or nullopt on success. Each step depends on the one before it, and an
// early return leaves whatever already started to the destructor.
std::optional<QString> E2ELab::start(const QString &viciSocket, const QString &charonDnsFile)
{
    const auto env = QProcessEnvironment::systemEnvironment();
    const QString extension = env.value("KX_EXTENSION_PATH");
    const QString host = env.value("KX_TUNNELD_PATH");
    const QString fakeApi = env.value("KELDRIX_SOURCE_DIR") + "/tests/fakeapi/fake_api.py";
    // All three paths come from the environment; a missing one stops start() before anything is
    // launched.
    if (!QFileInfo::exists(extension) || !QFileInfo::exists(host) || !QFileInfo::exists(fakeApi))
        return QStringLiteral("the extension, keldrix-tunneld or the fake API is missing");

    // The registry names the extension after this run's bundle identifier, so
    // its shared files live apart from any other run's.
    const QString providers = m_lab.dir + "/providers";
    QDir().mkpath(providers);
    ::chmod(QFile::encodeName(providers).constData(), 0755);
    m_extensionPath = providers + "/" + m_bundle + ".systemextension";
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(m_extensionPath);
    if (!QFile::copy(extension, m_extensionPath))
        return QStringLiteral("cannot copy the extension");
    ::chmod(QFile::encodeName(m_extensionPath).constData(), 0755);
    // A run with its own identifier starts from an empty shared root; the application's root is
    // left as it is.
    if (m_setup.bundleIdentifier.isEmpty())
        QDir(sharedRoot()).removeRecursively();

    kx::MainBundle::setIdentifier(m_bundle);
    // A fresh random 32-byte key per run; writeToken and the profile's cryptionKey both use this
    // key.
    m_key.resize(32);
    for (auto &byte : m_key)
        byte = char(QRandomGenerator::system()->bounded(256));

    // The scenario file must exist before the fake API is spawned with it.
    setAnswers(defaultAnswers());
    m_lab.lab({ "spawn", "srv", "fakeapi", "python3", fakeApi, "--cert", m_lab.apiCertPath, "--key", m_lab.apiKeyPath,
        "--scenario", m_lab.dir + "/scenario.json", "--log", m_lab.dir + "/requests.jsonl", "--bind", m_lab.serverIP,
        "--port", "443" });
    // Waits up to 15 seconds for LISTENING in the API's output; on failure, its error output goes
    // into the message.
    if (!waitUntil([&] { return readAll(m_lab.dir + "/fakeapi.out").contains("LISTENING"); }, std::chrono::seconds(15)))
        return QStringLiteral("the fake API did not come up: ")
            + QString::fromUtf8(readAll(m_lab.dir + "/fakeapi.err"));

    // The lab's uplink is a veth, which has no hardware device behind it: the
    // extension reads the same address from a sysfs copy that says it has one.
    const QString net = m_lab.dir + "/sysfs/class/net/" + m_lab.cliInterface;
    QDir().mkpath(net + "/device");
    // Writes type 1, ifindex 2 and the client's MAC address, each ending in a newline.
    for (const auto &[name, value] : { std::pair { QStringLiteral("type"), QByteArray("1\n") },
             std::pair { QStringLiteral("ifindex"), QByteArray("2\n") },
             std::pair { QStringLiteral("address"), m_lab.clientMAC.toUtf8() + '\n' } }) {
        QFile file(net + "/" + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(value);
    }

    // Root talks to the lab's web API only, and trusts the lab's CA for it.
    const QString webAPIConfig = m_lab.dir + "/web-api.json";
    {
        const QJsonObject entry { { "baseURL", QStringLiteral("https://") + m_lab.apiHost },
            { "caFile", m_lab.caPath } };
        QFile file(webAPIConfig);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write the web-API configuration");
        file.write(QJsonDocument(QJsonObject { { "webAPIs", QJsonArray { entry } } }).toJson());
    }
    ::chmod(QFile::encodeName(webAPIConfig).constData(), 0644);

    // The socket file appearing is the sign that the host is ready.
    const QString socket = m_lab.dir + "/tunneld.sock";
    m_host.setProgram(host);
    // The personal VPN's files stay in the lab too, and it never reaches a charon of the machine.
    m_host.setArguments({ "--socket", socket, "--profiles", m_lab.dir + "/profiles", "--providers", providers,
        "--stop-grace-ms", "5000", "--network-record", m_lab.dir + "/state/network-changes.json", "--personal-profiles",
        m_lab.dir + "/personal", "--vici-socket", viciSocket.isEmpty() ? m_lab.dir + "/charon.vici" : viciSocket,
        "--charon-dns-file", charonDnsFile.isEmpty() ? m_lab.dir + "/charon-dns.conf" : charonDnsFile,
        "--web-api-config", webAPIConfig });
    auto hostEnvironment = QProcessEnvironment::systemEnvironment();
    hostEnvironment.insert("KELDRIX_SYSFS_ROOT", m_lab.dir + "/sysfs");
    m_host.setProcessEnvironment(hostEnvironment);
    // Emptied now and appended to, so that a test may empty them again between
    // steps without leaving a hole where the host goes on writing.
    QFile::resize(m_lab.dir + "/host.out", 0);
    QFile::resize(m_lab.dir + "/host.err", 0);
    m_host.setStandardOutputFile(m_lab.dir + "/host.out", QIODevice::Append);
    m_host.setStandardErrorFile(m_lab.dir + "/host.err", QIODevice::Append);
    m_host.start();
    // Fails if the process does not start within 5 seconds or its socket does not appear within
    // 10; the host's output is added to the message.
    if (!m_host.waitForStarted(5000) || !waitUntil([&] { return QFileInfo::exists(socket); }, std::chrono::seconds(10)))
        return QStringLiteral("keldrix-tunneld did not come up: ") + QString::fromUtf8(hostOutput());

    m_client = std::make_unique<kx::hostlink::HostClient>(socket);
    // Without saveProfile, only the host and client are up: there is no token and no manager for
    // the tunnel methods to use.
    if (!m_setup.saveProfile)
        return std::nullopt;
    // As the application does: its own shared folder first, then the token file in it.
    try {
        // A failure thrown through runTask becomes the returned message instead of escaping
        // start().
        kxtest::runTask(m_client->sharedDirectory(m_bundle));
    } catch (const std::exception &error) {
        return QStringLiteral("the host did not prepare the shared folder: ") + QString::fromUtf8(error.what());
    }
    writeToken(QStringLiteral("rt-123"));
    m_manager = std::make_shared<kx::hostlink::TunnelProviderManager>(m_client.get());
    auto &profile = m_manager->profile();
    profile.localizedDescription = QStringLiteral("S1");
    profile.enabled = true;
    profile.onDemandEnabled = false;
    kx::hostlink::TunnelProviderProtocol protocol;
    // Matches the file name the extension was copied to in the provider folder.
    protocol.providerBundleIdentifier = m_bundle + ".systemextension";
    protocol.serverAddress = m_lab.serverIP;
    protocol.providerConfiguration = {
        { "subID", QStringLiteral("S1") },
        { "secAutoConnect", qint64(0) },
        { "isDebugMode", true },
        { "isSystemextension", true },
        { "baseURL", QStringLiteral("https://") + m_lab.apiHost },
        { "cryptionKey", m_key },
        { "appName", QStringLiteral("KELDRIX") },
        { "os", QStringLiteral("mac") },
    };
    protocol.includeAllNetworks = true;
    protocol.excludeLocalNetworks = true;
    profile.protocolConfiguration = protocol;
    try {
        kxtest::runTask(m_manager->saveToPreferences());
    } catch (const std::exception &error) {
        return QStringLiteral("saving the profile failed: ") + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

std::optional<QByteArray> E2ELab::statusFile() const
{
    // Returns nullopt when status.data is absent or unreadable, so a test can tell a missing file
    // from an empty one.
    QFile file(sharedDirectory() + "/status.data");
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void E2ELab::writeStatusFile(const QByteArray &text) const
{
    // Written through KeychainStorage, not straight to status.data.
    kx::KeychainStorage storage;
    storage.setStatus(QString::fromUtf8(text));
}

void E2ELab::removeStatusFile() const
{
    QFile::remove(sharedDirectory() + "/status.data");
}

void E2ELab::writeToken(const QString &token)
{
    kx::KeychainStorage storage;
    storage.initialize(QStringLiteral("KELDRIX"), QStringLiteral("group.") + m_bundle, m_key, false);
    storage.saveRefreshToken(token);
}

kx::VPNStatus E2ELab::tunnelStatus()
{
    try {
        // Reloads the profile from the host before reading the status; if the reload throws, the
        // manager's last known status stands.
        kxtest::runTask(m_manager->loadFromPreferences());
    } catch (const std::exception &) {
        // A host that cannot answer leaves the last known status.
    }
    return m_manager->connection().status();
}

bool E2ELab::startTunnel()
{
    try {
        // Returns false when starting throws; reaching a status is left to waitForStatus.
        kxtest::runTask(m_manager->connection().startVPNTunnel());
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void E2ELab::stopTunnel()
{
    // Unlike startTunnel, a failure here is not caught and reaches the caller.
    kxtest::runTask(m_manager->connection().stopVPNTunnel());
}

std::optional<QByteArray> E2ELab::message(const QByteArray &request)
{
    try {
        // Returns nullopt when sending throws; runTask is given 10 seconds for the reply.
        return kxtest::runTask(m_manager->connection().sendProviderMessage(request), std::chrono::seconds(10));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool E2ELab::waitForStatus(kx::VPNStatus status, std::chrono::milliseconds limit)
{
    // Polls every 100 ms and checks once more at the deadline, so a limit of 0 still gets one
    // check.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (tunnelStatus() == status)
            return true;
        QThread::msleep(100);
    }
    return tunnelStatus() == status;
}

QList<ApiRequest> E2ELab::requests() const
{
    QList<ApiRequest> list;
    // Each line of requests.jsonl is one request; empty lines and lines that do not parse to a
    // JSON object are skipped.
    for (const QByteArray &line : readAll(m_lab.dir + "/requests.jsonl").split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.isEmpty())
            continue;
        ApiRequest request;
        request.method = object.value("method").toString();
        request.path = object.value("path").toString();
        for (const auto &item : object.value("query_items").toArray())
            request.query.insert(item.toArray().at(0).toString(), item.toArray().at(1).toString());
        for (const auto &item : object.value("headers").toArray())
            request.headers.insert(item.toArray().at(0).toString().toLower(), item.toArray().at(1).toString());
        // The body is logged as a string and parsed again; a body that is not a JSON object gives
        // an empty object.
        request.body = QJsonDocument::fromJson(object.value("body").toString().toUtf8()).object();
        request.time = object.value("time").toDouble();
        list << request;
    }
    return list;
}

void E2ELab::clearRequests()
{
    // The log file is emptied in place rather than removed.
    QFile file(m_lab.dir + "/requests.jsonl");
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
}

QByteArray E2ELab::hostOutput() const
{
    return readAll(m_lab.dir + "/host.out") + readAll(m_lab.dir + "/host.err");
}

namespace {
/// The text of a link in /proc as the kernel gives it ("net:[4026531992]", "/usr/sbin/openvpn").
QString linkText(const QString &path)
{
    char buffer[4096];
    // readlink does not end the text with a null, so the returned length builds the string; a
    // result of 0 or -1 gives an empty string.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer - 1);
    return length > 0 ? QFile::decodeName(QByteArray(buffer, int(length))) : QString();
}
} // namespace

// Walks /proc for processes in this process's network namespace whose executable is the copied
// extension or is named openvpn.
QList<qint64> E2ELab::tunnelProcesses() const
{
    QList<qint64> found;
    // Read as the kernel writes them: a resolved path of "/proc/self/..." would never equal one of "/proc/<pid>/...".
    const QString ownNamespace = linkText("/proc/self/ns/net");
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Non-numeric entries such as 'self' are not processes and are skipped.
        if (!isPid || linkText("/proc/" + entry + "/ns/net") != ownNamespace)
            continue;
        const QString exe = linkText("/proc/" + entry + "/exe");
        if (exe == m_extensionPath || QFileInfo(exe).fileName() == QLatin1String("openvpn"))
            found << pid;
    }
    return found;
}

qint64 E2ELab::extensionProcess() const
{
    for (const qint64 pid : tunnelProcesses())
        if (linkText("/proc/" + QString::number(pid) + "/exe") == m_extensionPath)
            return pid;
    // Returns 0 when no extension process is found.
    return 0;
}

void E2ELab::killHostWithItsTunnel()
{
    // The host is stopped first so it cannot act on its extension's death; then the extension and
    // the host are both killed with SIGKILL.
    const auto host = pid_t(m_host.processId());
    ::kill(host, SIGSTOP);
    if (const qint64 extension = extensionProcess())
        ::kill(pid_t(extension), SIGKILL);
    ::kill(host, SIGKILL);
    m_host.waitForFinished(5000);
}

bool E2ELab::restartHost()
{
    // Restarts the same program with the arguments and environment set in start(). Since the
    // killed host may have left its socket file behind, readiness means a successful connection,
    // tried for up to 10 seconds.
    m_host.start();
    if (!m_host.waitForStarted(5000))
        return false;
    return waitUntil(
        [&] {
            QLocalSocket probe;
            probe.connectToServer(m_lab.dir + "/tunneld.sock");
            return probe.waitForConnected(100);
        },
        std::chrono::seconds(10));
}

bool E2ELab::waitForNoTunnelProcesses(std::chrono::milliseconds limit) const
{
    return waitUntil([&] { return tunnelProcesses().isEmpty(); }, limit);
}

} // namespace kxtest
