#include "api/client/URLSession.h"

#include "api/base/APIClientError.h"
#include "api/base/ApiLog.h"
#include "api/client/URLError.h"

#include <QCoroNetworkReply>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace kx {

namespace {

URLError::Code codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // only the transfer time-out aborts a reply we did not cancel
        return URLError::Code::timedOut;
    case QNetworkReply::HostNotFoundError:
        return URLError::Code::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
        return URLError::Code::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return URLError::Code::networkConnectionLost;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return URLError::Code::notConnectedToInternet;
    case QNetworkReply::SslHandshakeFailedError:
        return URLError::Code::serverCertificateUntrusted;
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return URLError::Code::cannotConnectToHost;
    default:
        return URLError::Code::unknown;
    }
}

} // namespace

URLSession::URLSession()
    : URLSession(std::function<QSslConfiguration()>(&QSslConfiguration::defaultConfiguration))
{ }

URLSession::URLSession(QSslConfiguration configuration)
    : URLSession([configuration] { return configuration; })
{ }

URLSession::URLSession(std::function<QSslConfiguration()> resolve)
    : m_resolve(std::move(resolve))
    , m_manager(makeManager())
{ }

URLSession::~URLSession()
{
    // The managers delete their replies as they go; the count no longer matters then.
    m_closing = true;
}

std::unique_ptr<QNetworkAccessManager> URLSession::makeManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    // Answers arrive whole and are never cached between calls.
    manager->setCache(nullptr);
    // A redirect is handed to the client as its status: following it would carry
    // the token headers to wherever the answer points.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

void URLSession::networkPathChanged()
{
    QNetworkAccessManager *old = m_manager.get();
    m_retired.push_back(std::exchange(m_manager, makeManager()));
    if (!m_repliesAlive.contains(old))
        replyGone(old);
}

void URLSession::track(QNetworkAccessManager *manager, QNetworkReply *reply)
{
    ++m_repliesAlive[manager];
    // Counted when the reply is deleted, not when it finishes: the call reads the answer after
    // `finished`, and a reply deleted unfinished must not keep its manager forever.
    QObject::connect(reply, &QObject::destroyed, manager, [this, manager] {
        if (m_closing)
            return;
        if (--m_repliesAlive[manager] <= 0)
            replyGone(manager);
    });
}

void URLSession::replyGone(QNetworkAccessManager *manager)
{
    if (m_repliesAlive.value(manager) > 0)
        return;
    m_repliesAlive.remove(manager);
    const auto retired = std::find_if(m_retired.begin(), m_retired.end(),
        [manager](const std::unique_ptr<QNetworkAccessManager> &each) { return each.get() == manager; });
    if (retired == m_retired.end())
        return;
    // Reached from a reply's destruction: the manager goes from the event loop, never from under it.
    retired->release()->deleteLater();
    m_retired.erase(retired);
}

const QSslConfiguration &URLSession::sslConfiguration() const
{
    if (!m_configuration) {
        m_configuration = m_resolve();
        m_resolve = nullptr;
    }
    return *m_configuration;
}

URLSession &URLSession::shared()
{
    static URLSession session;
    return session;
}

QCoro::Task<URLResponse> URLSession::data(URLRequest request, CancelToken cancel)
{
    if (request.url.scheme() != QLatin1String("https"))
        throw APIClientError::invalidURL();
    cancel.check();

    QNetworkRequest networkRequest(request.url);
    networkRequest.setSslConfiguration(sslConfiguration());
    networkRequest.setTransferTimeout(int(std::max<qint64>(1, request.timeoutInterval.count())));
    for (const auto &[name, value] : request.headerFields)
        networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());

    QPointer<QNetworkReply> reply = request.httpBody
        ? m_manager->sendCustomRequest(networkRequest, request.httpMethod, *request.httpBody)
        : m_manager->sendCustomRequest(networkRequest, request.httpMethod);
    track(m_manager.get(), reply.data());
    struct ReplyOwner {
        QPointer<QNetworkReply> reply;
        ~ReplyOwner()
        {
            if (reply)
                reply->deleteLater();
        }
    } owner { reply };
    // Every handler below is tied to `scope`, which dies with this call.
    QObject scope;
    bool cancelled = false;
    bool certificateRefused = false;
    bool overTime = false;
    bool tooLarge = false;
    QObject::connect(reply.data(), &QNetworkReply::sslErrors, &scope,
        [&certificateRefused](const QList<QSslError> &) { certificateRefused = true; });
    if (CancelSource *source = cancel.source()) {
        QObject::connect(source, &CancelSource::cancelled, &scope, [&cancelled, reply] {
            cancelled = true;
            if (reply)
                reply->abort();
        });
    }
    // The transfer time-out only limits silence: a server trickling bytes would keep a
    // call alive forever. This timer bounds the call as a whole.
    QTimer deadline;
    deadline.setSingleShot(true);
    const qint64 limitMs = std::max<qint64>(1, request.timeoutInterval.count());
    QObject::connect(&deadline, &QTimer::timeout, &scope, [&overTime, reply, limitMs] {
        qCInfo(lcApi, "a call was aborted: no whole answer within %lld ms", limitMs);
        overTime = true;
        if (reply)
            reply->abort();
    });
    deadline.start(limitMs);
    QObject::connect(
        reply.data(), &QNetworkReply::downloadProgress, &scope, [&tooLarge, reply](qint64 received, qint64 total) {
            if (received > maximumBodySize || total > maximumBodySize) {
                qCInfo(lcApi, "a call was aborted: answer larger than %lld bytes", maximumBodySize);
                tooLarge = true;
                if (reply)
                    reply->abort();
            }
        });

    co_await qCoro(reply.data()).waitForFinished();
    deadline.stop();
    if (!reply) // the session went away under the call
        throw URLError(URLError::Code::networkConnectionLost, QNetworkReply::OperationCanceledError,
            QStringLiteral("the session was closed"));

    if (cancelled || cancel.isCancelled())
        throw CancellationError();
    if (overTime)
        throw URLError(URLError::Code::timedOut, QNetworkReply::TimeoutError,
            QStringLiteral("no whole answer within %1 ms").arg(request.timeoutInterval.count()));
    if (tooLarge)
        throw URLError(URLError::Code::dataLengthExceedsMaximum, QNetworkReply::OperationCanceledError,
            QStringLiteral("answer larger than %1 bytes").arg(maximumBodySize));

    // Network, proxy and protocol failures (codes below 200 and 3xx) mean no whole
    // answer arrived, even when a status line did; content and server codes
    // (2xx, 4xx) only mirror the HTTP status, which the client judges itself.
    const int error = int(reply->error());
    if ((error > 0 && error < 200) || (error >= 300 && error < 400)) {
        const URLError::Code code = reply->error() == QNetworkReply::SslHandshakeFailedError && !certificateRefused
            ? URLError::Code::secureConnectionFailed
            : codeFor(reply->error());
        throw URLError(code, reply->error(), reply->errorString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return URLResponse {};
    URLResponse response;
    response.isHTTP = true;
    response.statusCode = status.toInt();
    QList<ResponseHeaders::Field> fields;
    for (const auto &[name, value] : reply->rawHeaderPairs())
        fields.append({ QString::fromUtf8(name), QString::fromUtf8(value) });
    response.headers = ResponseHeaders(std::move(fields));
    response.body = reply->readAll();
    co_return response;
}

} // namespace kx
