/*
 * Forwards each connect-attempt call to the APIManager it was given, moving the arguments on and
 * returning its result unchanged. A failure raised by the facade reaches the caller when it
 * awaits.
 */
#include "vpn/connect/APIConnectWebApi.h"

#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/facade/APIManager.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"

namespace kx {

// Only a reference is kept, so the APIManager must outlive this object.
APIConnectWebApi::APIConnectWebApi(APIManager &api)
    : m_api(api)
{ }

QCoro::Task<BodyModel<CodeMessageModel>> APIConnectWebApi::requestTerminateRequest(
    QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel)
{
    co_return co_await m_api.requestTerminateRequest(std::move(subID), std::move(deviceID), version, std::move(cancel));
}

QCoro::Task<BodyModel<ConnectModel>> APIConnectWebApi::requestConnectInfo(
    QString vpnName, QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel)
{
    co_return co_await m_api.requestConnectInfo(
        std::move(vpnName), std::move(subID), std::move(deviceID), version, std::move(cancel));
}

// The void calls just wait for the facade's task to end, so the caller resumes once the request is
// done.
QCoro::Task<void> APIConnectWebApi::requestTerminated(QString subID, APIVersion version)
{
    co_await m_api.requestTerminated(std::move(subID), version);
}

// The two report overloads differ in whether the report comes as an ErrorReportType or as its
// separate fields, with subID and VPN type.
QCoro::Task<void> APIConnectWebApi::requestErrorReport(ErrorReportType type, APIVersion version)
{
    co_await m_api.requestErrorReport(std::move(type), version);
}

QCoro::Task<void> APIConnectWebApi::requestErrorReport(
    QString errorType, QString message, ServiceModel service, QString vpnType, QString subID, APIVersion version)
{
    co_await m_api.requestErrorReport(
        std::move(errorType), std::move(message), std::move(service), std::move(vpnType), std::move(subID), version);
}

} // namespace kx
