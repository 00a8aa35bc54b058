#pragma once

// The HTTP client of the service's web API.
//
//   auto client = std::make_shared<APIClient>(URLSession::shared(), tokenStorage, isDebugMode);
//   APIResponse<BodyModel<ServiceModel>> answer =
//       co_await client->request<BodyModel<ServiceModel>>(VPNDetailEndpoint(baseURL, token, subID, version));
//   answer.headers.value("Authorization");   // letter case ignored
//
// request() builds the endpoint's request, sends it, checks the status, and
// decodes the body as T; a decoding failure of a member becomes serverError when
// the body is the service's error envelope. A 401 joins one token renewal shared
// by every waiting call and sends the call once more. EmptyModel answers are not
// read. Errors: APIClientError, URLError (transport, time-out),
// kx::CancellationError (the call's own CancelToken).
//
// The endpoint is read only before the first suspension, so a temporary is fine.
// A call keeps the client alive until it ends (the client is shared_from_this).
// Every call runs on the thread that owns the session.

#include "api/base/APIClientError.h"
#include "api/client/AnswerDecoding.h"
#include "api/client/DebugDump.h"
#include "api/client/RefreshResult.h"
#include "api/client/ResponseHeaders.h"
#include "api/client/TokenStorage.h"
#include "api/client/URLSession.h"
#include "api/endpoint/Endpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/EmptyModel.h"
#include "api/json/JsonDecoder.h"
#include "api/json/JsonReader.h"

#include <QCoroTask>
#include <memory>

namespace kx {

/// The answer of a call: its header fields and the decoded value.
template <typename T> struct APIResponse {
    ResponseHeaders headers;
    T value;
};

class APIClient : public std::enable_shared_from_this<APIClient> {
public:
    /// `session` and `storage` must outlive the client.
    APIClient(URLSession &session, TokenStorage &storage, bool isDebugMode);

    bool isDebugMode() const { return m_isDebugMode; }
    /// Where the debug dumps go (standard output unless replaced).
    void setDebugSink(DebugDump::Sink sink) { m_sink = std::move(sink); }

    template <typename T> QCoro::Task<APIResponse<T>> request(const Endpoint &endpoint, CancelToken cancel = {})
    {
        auto self = shared_from_this();
        URLRequest built = endpoint.asURLRequest();
        if (m_isDebugMode)
            dumpRequest(built, endpoint.body());
        try {
            co_return co_await perform<T>(built, cancel);
        } catch (const APIClientError &error) {
            if (error.errorCase() != APIClientError::Case::unauthorized)
                throw;
        }
        // Renewal and one retry, with the request as the endpoint builds it.
        co_return co_await retryAfterRefresh<T>(std::move(built), cancel);
    }

    /// Sends `request` once (no renewal) and decodes the answer as T.
    template <typename T> QCoro::Task<APIResponse<T>> perform(URLRequest request, CancelToken cancel = {})
    {
        auto self = shared_from_this();
        URLResponse answer = co_await send(std::move(request), cancel);
        co_return APIResponse<T> { std::move(answer.headers), decodeAnswerBody<T>(answer.body) };
    }

private:
    template <typename T> QCoro::Task<APIResponse<T>> retryAfterRefresh(URLRequest request, CancelToken cancel)
    {
        RefreshResult renewed = co_await awaitRefresh(request);
        cancel.check();
        if (renewed.authorization)
            request.setValue(*renewed.authorization, Endpoint::authorizationHeader);
        if (renewed.refreshToken)
            request.setValue(*renewed.refreshToken, Endpoint::refreshTokenHeader);
        co_return co_await perform<T>(std::move(request), cancel);
    }

    /// Transport and status check: 401 is unauthorized, other non-2xx httpErrorResponse.
    QCoro::Task<URLResponse> send(URLRequest request, CancelToken cancel);
    QCoro::Task<RefreshResult> awaitRefresh(const URLRequest &failed);
    QCoro::Task<RefreshResult> renewTokens(URLRequest request);

    void dumpRequest(const URLRequest &request, const std::optional<QByteArray> &body) const;
    void dumpResponse(const URLResponse &answer) const;

    struct RefreshFlight;

    URLSession &m_session;
    TokenStorage &m_storage;
    const bool m_isDebugMode;
    DebugDump::Sink m_sink;
    /// The running renewal, shared by every call that got 401 meanwhile; empty otherwise.
    std::shared_ptr<RefreshFlight> m_refreshTask;
};

} // namespace kx
