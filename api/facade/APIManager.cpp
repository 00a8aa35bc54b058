/*
 * Holds the facade's shared state and the helpers that every operation uses. initialize fills the
 * storage and makes the client, and begin snapshots the client and base URL for one call. tokens
 * builds the header record from storage, saveTokens stores tokens taken from an answer's headers,
 * and requestStatus sends a code-and-message envelope and returns its status.
 */
#include "api/facade/APIManager.h"

#include "api/base/APIClientError.h"
#include "api/base/WireHeaders.h"
#include "api/client/APIClient.h"
#include "api/client/ResponseHeaders.h"
#include "api/client/TokenStorage.h"
#include "api/client/URLSession.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/TokenModel.h"
#include "api/json/JsonDecoder.h"

#include <cstdio>

namespace kx {

APIManager &APIManager::shared()
{
    static APIManager instance; // thread-safe one-time initialisation
    return instance;
}

void APIManager::initialize(QString baseURL, std::optional<QString> accessToken, std::optional<QString> refreshToken,
    URLSession &session, OSPlatform xPlatform, bool isDebugMode, TokenStorage &storage)
{
    m_baseURL = std::move(baseURL);
    m_storage = &storage;
    // Both tokens go to the storage even when absent, access first; what an absent value does to a
    // stored token is up to the storage.
    m_storage->saveAccessToken(std::move(accessToken));
    m_storage->saveRefreshToken(std::move(refreshToken));
    m_xPlatform = xPlatform;
    m_isDebugMode = isDebugMode;
    // A fresh client replaces the old one, but a call that already took the old pointer in begin
    // keeps it alive through its shared copy.
    m_client = std::make_shared<APIClient>(session, storage, isDebugMode);
}

std::optional<QString> APIManager::accessToken() const
{
    return m_storage ? m_storage->getAccessToken() : std::nullopt;
}

void APIManager::setAccessToken(std::optional<QString> token)
{
    if (m_storage)
        m_storage->saveAccessToken(std::move(token));
}

std::optional<QString> APIManager::refreshToken() const
{
    return m_storage ? m_storage->getRefreshToken() : std::nullopt;
}

void APIManager::setRefreshToken(std::optional<QString> token)
{
    if (m_storage)
        m_storage->saveRefreshToken(std::move(token));
}

APIManager::Call APIManager::begin() const
{
    if (!m_client)
        throw APIClientError::clientNotInitialized();
    // StrictMode parsing rejects a malformed base URL instead of repairing it; an empty string, an
    // invalid URL or a relative one such as "api/v1" all fail before any endpoint is built.
    const QUrl url(m_baseURL, QUrl::StrictMode);
    if (m_baseURL.isEmpty() || !url.isValid() || url.isRelative())
        throw APIClientError::invalidURL();
    return Call { m_client, url };
}

TokenModel APIManager::tokens(Tokens which) const
{
    TokenModel model;
    model.accessToken = accessToken();
    // With accessOnly the refresh field stays absent in the record.
    if (which == Tokens::accessAndRefresh)
        model.refreshToken = refreshToken();
    return model;
}

void APIManager::saveTokens(const ResponseHeaders &headers) const
{
    // Both are read before either is kept: an answer with a doubled token header is refused whole.
    auto access = headers.singleValue({ QString::fromLatin1(wire::authorization) });
    auto refresh = headers.singleValue(
        { QString::fromLatin1(wire::refreshToken), QString::fromLatin1(wire::refreshTokenLower) });
    if (!m_storage)
        return;
    // An answer without a token header leaves the stored token as it was.
    if (access)
        m_storage->saveAccessToken(std::move(access));
    if (refresh)
        m_storage->saveRefreshToken(std::move(refresh));
}

void APIManager::debugPrint(const QString &line) const
{
    if (!m_isDebugMode)
        return;
    // Written to stdout as UTF-8 with a trailing newline and flushed immediately.
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

void APIManager::debugPrintFalseStatus(bool status, const CodeMessageModel &data) const
{
    if (!status)
        debugPrint(QStringLiteral("code: %1, message: %2").arg(data.code, data.message));
}

QCoro::Task<bool> APIManager::requestStatus(
    std::shared_ptr<APIClient> client, const Endpoint &endpoint, CancelToken cancel) const
{
    auto response = co_await client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    debugPrintFalseStatus(response.value.status, response.value.data);
    co_return response.value.status;
}

} // namespace kx
