#pragma once

// The HTTPS transport of the web-API client: one QNetworkAccessManager and the
// TLS settings every request uses.
//
//   URLSession &session = URLSession::shared();          // system trust store
//   URLSession testSession(fakeApi.sslConfiguration());   // trusts a test CA only
//   URLResponse answer = co_await session.data(request, cancel);
//
// Certificate checking is always on; the configuration only chooses whom to trust.
// Requests that are not https are refused (APIClientError::invalidURL) before anything is sent.

#include "api/client/ResponseHeaders.h"
#include "api/endpoint/URLRequest.h"
#include "platform/async/CancelToken.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <memory>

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
    explicit URLSession(QSslConfiguration configuration = QSslConfiguration::defaultConfiguration());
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

    QNetworkAccessManager &manager() { return *m_manager; }
    const QSslConfiguration &sslConfiguration() const { return m_configuration; }

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QSslConfiguration m_configuration;
};

} // namespace kx
