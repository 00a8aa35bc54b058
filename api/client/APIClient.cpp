#include "api/client/APIClient.h"

#include "api/base/AnyDecodable.h"
#include "platform/async/Detach.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

namespace kx {

struct APIClient::RefreshFlight {
    QPromise<RefreshResult> promise;
    QFuture<RefreshResult> future;
};

APIClient::APIClient(URLSession &session, TokenStorage &storage, bool isDebugMode)
    : m_session(session)
    , m_storage(storage)
    , m_isDebugMode(isDebugMode)
    , m_sink(DebugDump::standardOutput())
{ }

QCoro::Task<URLResponse> APIClient::send(URLRequest request, CancelToken cancel)
{
    URLResponse answer = co_await m_session.data(std::move(request), cancel);
    if (!answer.isHTTP)
        throw APIClientError::invalidResponse();
    if (answer.statusCode < 200 || answer.statusCode > 299) {
        if (answer.statusCode == 401)
            throw APIClientError::unauthorized();
        throw APIClientError::httpErrorResponse(answer.statusCode);
    }
    if (m_isDebugMode)
        dumpResponse(answer);
    co_return answer;
}

QCoro::Task<RefreshResult> APIClient::awaitRefresh(const URLRequest &failed)
{
    std::shared_ptr<RefreshFlight> flight = m_refreshTask;
    if (!flight) {
        // All calls run on this client's thread, so checking the slot and filling
        // it happen without a suspension in between: at most one renewal runs.
        flight = std::make_shared<RefreshFlight>();
        flight->future = flight->promise.future();
        flight->promise.start();
        m_refreshTask = flight;
        // The renewal is its own task: cancelling the call that started it does
        // not stop it for the calls that joined. Nobody awaits it; it owns what it
        // touches (the client and the flight), so it needs no guard object.
        auto renewal = [](std::shared_ptr<APIClient> self, std::shared_ptr<RefreshFlight> flight,
                           URLRequest request) -> QCoro::Task<void> {
            try {
                RefreshResult result = co_await self->renewTokens(std::move(request));
                flight->promise.addResult(result);
            } catch (...) {
                flight->promise.setException(std::current_exception());
            }
            // The slot empties as the outcome is there, so a later 401 renews afresh.
            if (self->m_refreshTask == flight)
                self->m_refreshTask.reset();
            flight->promise.finish();
        };
        detach(nullptr, renewal(shared_from_this(), flight, failed), "token renewal");
    }
    QFuture<RefreshResult> future = flight->future;
    co_return co_await future;
}

QCoro::Task<RefreshResult> APIClient::renewTokens(URLRequest request)
{
    const std::optional<QString> refresh = m_storage.getRefreshToken();
    if (!refresh)
        throw APIClientError::unauthorized();
    // The renewal is the failed call itself, carrying the stored refresh token.
    request.setValue(*refresh, Endpoint::refreshTokenHeader);
    if (m_isDebugMode) {
        m_sink(QStringLiteral("🔴 refresh Request"));
        m_sink(request.url.toString(QUrl::FullyEncoded));
        m_sink(DebugDump::headerLine(request.headerFields));
        m_sink(DebugDump::requestBodyLine(request.httpBody));
    }
    APIResponse<AnyDecodable> answer = co_await perform<AnyDecodable>(std::move(request));
    RefreshResult result;
    result.authorization = answer.headers.singleValue(
        { QString::fromLatin1(wire::authorization), QString::fromLatin1(wire::authorizationLower) });
    result.refreshToken = answer.headers.singleValue(
        { QString::fromLatin1(wire::refreshToken), QString::fromLatin1(wire::refreshTokenLower) });
    // A logout (or another login) while the renewal was under way ended the session it renews: its
    // tokens must not bring that session back.
    if (m_storage.getRefreshToken() != refresh)
        throw APIClientError::unauthorized();
    if (result.authorization)
        m_storage.saveAccessToken(result.authorization);
    if (result.refreshToken)
        m_storage.saveRefreshToken(result.refreshToken);
    co_return result;
}

void APIClient::dumpRequest(const URLRequest &request, const std::optional<QByteArray> &body) const
{
    m_sink(QStringLiteral("🔴 Request"));
    m_sink(request.url.toString(QUrl::FullyEncoded));
    m_sink(QString::fromLatin1(request.httpMethod));
    m_sink(request.headerFields.isEmpty() ? QString() : DebugDump::headerLine(request.headerFields));
    m_sink(DebugDump::requestBodyLine(body));
}

void APIClient::dumpResponse(const URLResponse &answer) const
{
    m_sink(QStringLiteral("🔵 Response"));
    m_sink(DebugDump::headerLine(answer.headers.fields()));
    if (auto body = DebugDump::responseBodyLine(answer.body))
        m_sink(*body);
}

} // namespace kx
