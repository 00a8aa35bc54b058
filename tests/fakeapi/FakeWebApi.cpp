/*
 * Runs a Python HTTPS server as a child process and steers it only through files in a temporary
 * directory. setRoutes turns Route and Reply values into a scenario JSON file that the server
 * reads, and the server appends each request it receives as one JSON line to a log that requests()
 * parses back. start() writes an empty scenario and an empty log before launching python3,
 * directly or through `ip netns exec`. It then blocks until the server prints "LISTENING <port>".
 * Every setup failure throws std::runtime_error, and the destructor stops the child.
 */
#include "tests/fakeapi/FakeWebApi.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>
#include <QStringDecoder>
#include <stdexcept>

namespace kxtest {

namespace {

// The directory defined by the build that holds make-pki.sh and fake_api.py.
const QString scriptDir = QStringLiteral(KXTEST_FAKEAPI_DIR);

// Setup problems surface as exceptions, so a test fails at the call that went wrong.
[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// A body that is valid UTF-8 goes out as body_text; any other body, such as one holding a lone
// 0xFF byte, goes as body_base64. An empty body and zero delay or trickle values are left out.
// Headers become an array of pairs, which keeps their order, duplicates and letter case.
QJsonObject replyJson(const Reply &reply)
{
    QJsonObject object { { "status", reply.status } };
    if (!reply.body.isEmpty()) {
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        QString text = decoder(reply.body);
        if (decoder.hasError())
            object.insert("body_base64", QString::fromLatin1(reply.body.toBase64()));
        else
            object.insert("body_text", text);
    }
    QJsonArray headers;
    for (const auto &[name, value] : reply.headers)
        headers.append(QJsonArray { name, value });
    object.insert("headers", headers);
    if (reply.delayMs)
        object.insert("delay_ms", reply.delayMs);
    if (reply.trickleMs)
        object.insert("trickle_ms", reply.trickleMs);
    return object;
}

// One PKI per set of names for the whole test process: making keys is the slow
// part of a start, and a per-run CA is all the tests need.
TestPki sharedPki(const QStringList &subjectAltNames)
{
    // These statics live for the whole process, so every FakeWebApi reuses a PKI already made for
    // the same names. The names are joined with commas, so {"DNS:a","IP:b"} is stored under
    // "DNS:a,IP:b". Each new PKI gets its own subdirectory numbered by how many came before: pki0,
    // then pki1.
    static QTemporaryDir root;
    static QMap<QString, TestPki> made;
    const QString key = subjectAltNames.join(u',');
    auto it = made.find(key);
    if (it != made.end())
        return *it;
    if (!root.isValid())
        fail("no temporary directory for the test PKI");
    TestPki pki = TestPki::make(root.path() + "/pki" + QString::number(made.size()), subjectAltNames);
    made.insert(key, pki);
    return pki;
}

} // namespace

// Starts a route for one method and exact path. The when* and reply calls then chain on the
// returned value.
Route Route::on(QString method, QString path)
{
    Route route;
    route.method = std::move(method);
    route.path = std::move(path);
    return route;
}

// Entries are appended, so the same name can be listed twice. A nullopt value asks that the header
// be absent.
Route &Route::whenHeader(const QString &name, std::optional<QString> value)
{
    headers.append({ name, std::move(value) });
    return *this;
}

Route &Route::whenQuery(const QString &name, const QString &value)
{
    query.append({ name, value });
    return *this;
}

// bodyMembers is a JSON object, so naming the same member again replaces its earlier value.
Route &Route::whenBody(const QString &name, const QJsonValue &value)
{
    bodyMembers.insert(name, value);
    return *this;
}

// Each call adds one reply to the route's sequence. This overload leaves trickleMs at 0;
// reply(Reply) is the way to set it.
Route &Route::reply(int status, QByteArray body, HeaderList replyHeaders, int delayMs)
{
    replies.append(Reply { status, std::move(body), std::move(replyHeaders), delayMs });
    return *this;
}

Route &Route::reply(Reply answer)
{
    replies.append(std::move(answer));
    return *this;
}

// Returns the first header whose name matches ignoring case, so a later duplicate is never seen.
// It returns nullopt when none matches.
std::optional<QString> LoggedRequest::header(const QString &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Runs make-pki.sh with the directory followed by the SANs and waits up to 60 s. A timeout, a
// crash or a non-zero exit throws with the script's stderr. The returned paths are fixed names
// under `directory` and are not checked here.
TestPki TestPki::make(const QString &directory, const QStringList &subjectAltNames)
{
    QProcess process;
    process.start(QStringLiteral("bash"), QStringList { scriptDir + "/make-pki.sh", directory } + subjectAltNames);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail("make-pki.sh failed: " + QString::fromLocal8Bit(process.readAllStandardError()));
    TestPki pki;
    pki.directory = directory;
    pki.caCertificate = directory + "/ca.pem";
    pki.serverCertificate = directory + "/server.pem";
    pki.serverKey = directory + "/server.key";
    return pki;
}

QList<QSslCertificate> TestPki::caCertificates() const
{
    return QSslCertificate::fromPath(caCertificate, QSsl::Pem);
}

// setCaCertificates replaces the default CA list rather than adding to it.
QSslConfiguration TestPki::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(caCertificates());
    return configuration;
}

FakeWebApi::FakeWebApi()
    : FakeWebApi(Options())
{ }

FakeWebApi::FakeWebApi(Options options)
    : m_options(std::move(options))
{ }

FakeWebApi::~FakeWebApi()
{
    stop();
}

// Calling start again while the server runs does nothing. Each real start makes a new temporary
// directory, so requests and scenarios from an earlier run are not seen. The empty scenario and
// truncated log exist before the server starts, so both the server and requests() find their
// files.
void FakeWebApi::start()
{
    if (isRunning())
        return;
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        fail("no temporary directory for the fake web API");
    m_pki = sharedPki(m_options.subjectAltNames);
    m_scenarioPath = m_dir->path() + "/scenario.json";
    m_logPath = m_dir->path() + "/requests.jsonl";
    setRoutes({});
    QFile(m_logPath).open(QIODevice::WriteOnly);

    // -S: no site packages, which only slow the start.
    QStringList args { "-S", scriptDir + "/fake_api.py", "--bind", m_options.bindAddress, "--port",
        QString::number(m_options.port), "--cert", m_pki.serverCertificate, "--key", m_pki.serverKey, "--scenario",
        m_scenarioPath, "--log", m_logPath };
    QString program = QStringLiteral("python3");
    // Inside a namespace the same command runs as `ip netns exec <ns> python3 ...`.
    if (!m_options.netns.isEmpty()) {
        args = QStringList { "netns", "exec", m_options.netns, program } + args;
        program = QStringLiteral("ip");
    }
    m_process = std::make_unique<QProcess>();
    // Separate channels keep stderr out of the stdout scan below. Stderr is kept for the error
    // message.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(program, args);
    if (!m_process->waitForStarted(10'000))
        fail("fake web API did not start: " + m_process->errorString());

    QByteArray out;
    // Polls stdout in 100 ms steps for up to 20 s until a full line has arrived. If the process
    // exits or time runs out, it stops the child and throws with its stderr.
    QDeadlineTimer deadline(20'000);
    while (!out.contains('\n')) {
        if (deadline.hasExpired() || m_process->state() != QProcess::Running) {
            QString error = QString::fromLocal8Bit(m_process->readAllStandardError());
            stop();
            fail("fake web API did not come up: " + error);
        }
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
    }
    // Only the first line counts. "LISTENING " is 10 characters, so "LISTENING 43512" gives port
    // 43512, and text that is not a number gives 0.
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("LISTENING "))
        fail("fake web API said: " + QString::fromUtf8(line));
    m_port = quint16(line.mid(10).toUInt());
}

// Does nothing if start never ran. SIGTERM gets 5 s, then SIGKILL gets another 5 s. m_dir is kept,
// so the log can still be read after a stop.
void FakeWebApi::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate(); // SIGTERM to the PID this object started
        if (!m_process->waitForFinished(5'000)) {
            m_process->kill();
            m_process->waitForFinished(5'000);
        }
    }
    m_process.reset();
}

bool FakeWebApi::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

// Uses the configured host rather than the bind address, so the certificate's SANs must cover that
// name. The port is 0 until start has read it.
QUrl FakeWebApi::baseURL() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_options.host);
    url.setPort(m_port);
    return url;
}

// Only non-empty matchers are written. A header required to be absent becomes JSON null. A route
// with no replies gets one default Reply (200, no body). Headers and query items go into JSON
// objects, so a name repeated in one route keeps only its last value.
void FakeWebApi::setRoutes(const QList<Route> &routes, std::optional<Reply> fallback)
{
    QJsonArray list;
    for (const Route &route : routes) {
        QJsonObject object;
        if (!route.method.isEmpty())
            object.insert("method", route.method);
        if (!route.path.isEmpty())
            object.insert("path", route.path);
        if (!route.pathPrefix.isEmpty())
            object.insert("path_prefix", route.pathPrefix);
        QJsonObject headers;
        for (const auto &[name, value] : route.headers)
            headers.insert(name, value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null));
        if (!headers.isEmpty())
            object.insert("headers", headers);
        QJsonObject query;
        for (const auto &[name, value] : route.query)
            query.insert(name, value);
        if (!query.isEmpty())
            object.insert("query", query);
        if (!route.bodyMembers.isEmpty())
            object.insert("body", route.bodyMembers);
        QJsonArray replies;
        for (const Reply &reply : route.replies)
            replies.append(replyJson(reply));
        if (replies.isEmpty())
            replies.append(replyJson(Reply {}));
        object.insert("responses", replies);
        list.append(object);
    }
    QJsonObject scenario { { "routes", list } };
    if (fallback)
        scenario.insert("default", replyJson(*fallback));
    setScenarioJson(QJsonDocument(scenario).toJson(QJsonDocument::Compact));
}

// Throws on a failed open, a short write or a failed commit.
void FakeWebApi::setScenarioJson(const QByteArray &json)
{
    QSaveFile file(m_scenarioPath); // written aside and renamed over, so a request never sees half a file
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        fail("cannot write the fake web API scenario");
}

// The whole log is read again on each call. A missing log gives an empty list and blank lines are
// skipped. A line that is not a JSON object still yields a request with empty fields.
QList<LoggedRequest> FakeWebApi::requests() const
{
    QList<LoggedRequest> result;
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        LoggedRequest request;
        request.method = entry.value("method").toString();
        request.path = entry.value("path").toString();
        request.query = entry.value("query").toString();
        for (const QJsonValue &item : entry.value("query_items").toArray())
            request.queryItems.append({ item.toArray().at(0).toString(), item.toArray().at(1).toString() });
        for (const QJsonValue &item : entry.value("headers").toArray())
            request.headers.append({ item.toArray().at(0).toString(), item.toArray().at(1).toString() });
        request.body = QByteArray::fromBase64(entry.value("body_base64").toString().toLatin1());
        request.peerPort = entry.value("peer_port").toInt();
        result.append(request);
    }
    return result;
}

// Truncates the log in place, so the path the server appends to stays the same.
void FakeWebApi::clearLog()
{
    QFile file(m_logPath);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace kxtest
