#pragma once

// The HTTPS transport of the web-API client: a QNetworkAccessManager and the
// TLS settings every request uses.
//
//   URLSession &session = URLSession::shared();          // system trust store, loaded at the first request
//   URLSession testSession(fakeApi.sslConfiguration());   // trusts a test CA only
//   URLResponse answer = co_await session.data(request, cancel);
//
// Certificate checking is always on; the configuration only chooses whom to trust.
// When a tunnel comes up or goes down the application calls networkPathChanged():
//
//   session.networkPathChanged();   // later calls open new connections
//
// Requests that are not https are refused (APIClientError::invalidURL) before anything is sent.

#include "api/client/ResponseHeaders.h"
#include "api/endpoint/URLRequest.h"
#include "platform/async/CancelToken.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

/// A whole answer: status, header fields and body.
struct URLResponse {
    /// False when the answer carried no HTTP status (then status is 0).
    bool isHTTP = false;
    int statusCode = 0;
    ResponseHeaders headers;
    QByteArray body;
};

class URLSession {
public:
    /// Trusts the system's store. The TLS backend (a plugin and the OpenSSL libraries) is loaded at
    /// the first request, not here: a program that sends nothing, or not yet, does without it.
    URLSession();
    explicit URLSession(QSslConfiguration configuration);
    /// Takes its TLS settings from `resolve`, called once, at the first request.
    explicit URLSession(std::function<QSslConfiguration()> resolve);
    ~URLSession();
    URLSession(const URLSession &) = delete;
    URLSession &operator=(const URLSession &) = delete;

    /// The process's session, made on first use in the calling (main) thread.
    static URLSession &shared();

    /// Answers of the service are small; a body beyond this is refused.
    static constexpr qint64 maximumBodySize = 4 * 1024 * 1024;

    /// Sends `request` once and delivers the whole answer. The request's time-out
    /// bounds the whole call, from sending to the last byte of the answer, and is
    /// also the longest silence allowed; either raises URLError::timedOut. A body
    /// larger than maximumBodySize raises URLError::dataLengthExceedsMaximum.
    /// Cancelling `cancel` aborts the transfer and raises kx::CancellationError;
    /// other transport failures raise URLError. An HTTP answer of any status is delivered.
    QCoro::Task<URLResponse> data(URLRequest request, CancelToken cancel = {});

    /// The routes changed under the process (a tunnel came up or went down). Pooled connections
    /// opened before may lead nowhere now and a call sent over one would hang until its time-out,
    /// so later calls go through a fresh manager. Calls already sent finish on the old one, which
    /// is deleted (later, from the event loop) once its last reply is gone: clearing a manager's
    /// connections or deleting it at once would cut those calls and block this thread while Qt
    /// stops the manager's worker.
    void networkPathChanged();

    /// The manager new calls go through.
    QNetworkAccessManager &manager() { return *m_manager; }
    /// The TLS settings every request uses (resolved now if no request has yet).
    const QSslConfiguration &sslConfiguration() const;

private:
    static std::unique_ptr<QNetworkAccessManager> makeManager();
    void track(QNetworkAccessManager *manager, QNetworkReply *reply);
    void replyGone(QNetworkAccessManager *manager);

    mutable std::function<QSslConfiguration()> m_resolve;
    mutable std::optional<QSslConfiguration> m_configuration;
    // Declared before the managers, so they are still there while the managers delete their replies.
    bool m_closing = false;
    QHash<QNetworkAccessManager *, int> m_repliesAlive;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    /// Managers a path change replaced, kept until their replies are gone.
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_retired;
};

} // namespace kx
