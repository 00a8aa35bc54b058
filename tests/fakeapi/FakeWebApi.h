#pragma once

// A fake of the service's web API for C++ tests: real HTTPS on loopback (or in a
// network namespace) with a CA made for this run, scripted answers and a log of
// every request it received.
//
//   kxtest::FakeWebApi api;
//   api.start();                                   // throws std::runtime_error on failure
//   api.setRoutes({
//       kxtest::Route::on("GET", "/api/v1/app/service")
//           .whenHeader("Authorization", "A2")
//           .reply(200, R"({"status":true,"data":[]})", {{"QOVA-RT", "R2"}}),
//       kxtest::Route::on("GET", "/api/v1/app/service").reply(401),
//   });
//   URLSession session(api.sslConfiguration());    // trusts only this run's CA
//   ... call api.baseURL() ...
//   auto sent = api.requests();                    // method, path, query, headers, body
//
// The server is tests/fakeapi/fake_api.py; the scenario format is in README.md.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

namespace kxtest {

using HeaderList = QList<std::pair<QString, QString>>;

/// One scripted answer.
struct Reply {
    Reply(int status = 200, QByteArray body = {}, HeaderList headers = {}, int delayMs = 0)
        : status(status)
        , body(std::move(body))
        , headers(std::move(headers))
        , delayMs(delayMs)
    { }
    int status = 200;
    QByteArray body; // sent as is (empty: no body)
    HeaderList headers; // in this order, letter case as given
    int delayMs = 0; // wait before answering
    int trickleMs = 0; // when set, the body goes out one byte at a time with this pause before each
};

/// Answers for requests that match; a route with several replies gives them in
/// turn and repeats the last. The first matching route answers.
struct Route {
    QString method; // empty: any method
    QString path; // exact path (percent-encoded as sent); empty: any
    QString pathPrefix; // when set, the path must start with it
    QList<std::pair<QString, std::optional<QString>>> headers; // must equal (nullopt: must be absent)
    QList<std::pair<QString, QString>> query; // query items that must be present
    QJsonObject bodyMembers; // members the JSON object body must hold with these values
    QList<Reply> replies;

    static Route on(QString method, QString path);
    Route &whenHeader(const QString &name, std::optional<QString> value);
    Route &whenQuery(const QString &name, const QString &value);
    Route &whenBody(const QString &name, const QJsonValue &value);
    Route &reply(int status, QByteArray body = {}, HeaderList headers = {}, int delayMs = 0);
    Route &reply(Reply answer);
};

/// A request as the server received it.
struct LoggedRequest {
    QString method;
    QString path; // as sent, percent-encoding kept
    QString query; // raw query text
    QList<std::pair<QString, QString>> queryItems; // decoded, in order
    HeaderList headers;
    QByteArray body;
    int peerPort = 0; // the client's port: requests over one connection share it

    /// A header's value, name matched without regard to letter case.
    std::optional<QString> header(const QString &name) const;
};

/// A CA with one server certificate, made with openssl for one run.
struct TestPki {
    QString directory;
    QString caCertificate; // PEM file paths
    QString serverCertificate;
    QString serverKey;

    /// Makes the PKI below `directory` with the given subjectAltNames
    /// (default DNS:localhost and IP:127.0.0.1). Throws std::runtime_error.
    static TestPki make(const QString &directory, const QStringList &subjectAltNames = {});
    QList<QSslCertificate> caCertificates() const;
    /// The default configuration with only this CA trusted.
    QSslConfiguration sslConfiguration() const;
};

class FakeWebApi {
public:
    struct Options {
        QString bindAddress = QStringLiteral("127.0.0.1");
        quint16 port = 0; // 0: a free port
        QString host = QStringLiteral("localhost"); // the host name of baseURL()
        QStringList subjectAltNames; // default: DNS:localhost, IP:127.0.0.1
        QString netns; // run inside this network namespace (needs root)
    };

    FakeWebApi();
    explicit FakeWebApi(Options options);
    ~FakeWebApi();
    FakeWebApi(const FakeWebApi &) = delete;
    FakeWebApi &operator=(const FakeWebApi &) = delete;

    void start();
    /// Stops the server process this object started (by its PID).
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    /// "https://<host>:<port>".
    QUrl baseURL() const;
    const TestPki &pki() const { return m_pki; }
    QSslConfiguration sslConfiguration() const { return m_pki.sslConfiguration(); }
    QString directory() const { return m_dir->path(); }

    /// Replaces the scenario (atomically; the next request sees it). Sequences start afresh.
    void setRoutes(const QList<Route> &routes, std::optional<Reply> fallback = std::nullopt);
    /// Writes a scenario given as JSON text (the format of README.md).
    void setScenarioJson(const QByteArray &json);

    QList<LoggedRequest> requests() const;
    int requestCount() const { return int(requests().size()); }
    void clearLog();

private:
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    TestPki m_pki;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_scenarioPath;
    QString m_logPath;
};

} // namespace kxtest
