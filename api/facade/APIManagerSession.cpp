// The VPN session calls: end an earlier session, fetch connection details, ask the restart
// state and report the end of a session. Each sends both tokens.

#include "api/client/APIClient.h"
#include "api/endpoints/session/AssignResetEndpoint.h"
#include "api/endpoints/session/ConnectEndpoint.h"
#include "api/endpoints/session/RestartEndpoint.h"
#include "api/endpoints/session/TerminateEndpoint.h"
#include "api/endpoints/session/TerminateStatusEndpoint.h"
#include "api/endpoints/session/TerminatedEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/EmptyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/session/ConnectModel.h"

namespace kx {

// Returns the whole envelope, so the caller can read the status, code and message. Both the access
// and refresh tokens are sent, and the answer's headers go to saveTokens.
QCoro::Task<BodyModel<CodeMessageModel>> APIManager::requestTerminateRequest(
    QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    // An absent device is sent as the empty text, never left out.
    const TerminateEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh),
        SubIDDeviceDataModel { .subID = subID, .deviceID = deviceID.value_or(QString()) }, version);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value;
}

// Takes no APIVersion, so the endpoint is built without one; only the status flag is returned.
QCoro::Task<bool> APIManager::requestTerminateStatus(QString subID, CancelToken cancel)
{
    const Call call = begin();
    const TerminateStatusEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh), subID);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.status;
}

// The value kept in m_xPlatform is sent as os and vpnName as type. The device ID stays optional as
// given, unlike the termination request, which sends an absent one as empty text.
QCoro::Task<BodyModel<ConnectModel>> APIManager::requestConnectInfo(
    QString vpnName, QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const ConnectEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh),
        ConnectDataModel { .subID = subID, .type = vpnName, .os = m_xPlatform, .deviceID = deviceID }, version);
    auto response = co_await call.client->request<BodyModel<ConnectModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value;
}

// The body is decoded and then dropped, so the caller only learns that the coroutine finished;
// just the headers are used, for saveTokens.
QCoro::Task<void> APIManager::requestAssignReset(QString subID, CancelToken cancel)
{
    const Call call = begin();
    const AssignResetEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh), subID);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    saveTokens(response.headers);
}

// EmptyModel is the decode target, and only the answer's headers are used, passed to saveTokens.
QCoro::Task<void> APIManager::requestTerminated(QString subID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const TerminatedEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh), subID, version);
    auto response = co_await call.client->request<EmptyModel>(endpoint, cancel);
    saveTokens(response.headers);
}

// Unlike the termination request, the device ID is required here and sent as given. The result is
// the status flag of the code-message answer.
QCoro::Task<bool> APIManager::requestRestart(QString subID, QString deviceID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const RestartEndpoint endpoint(call.baseURL, tokens(Tokens::accessAndRefresh),
        SubIDDeviceDataModel { .subID = subID, .deviceID = deviceID }, version);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.status;
}

} // namespace kx
