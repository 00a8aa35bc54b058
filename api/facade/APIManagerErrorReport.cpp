// Error reports of failed connection attempts. A report never fails its caller: every
// failure on the way is swallowed (and printed in debug mode).

#include "api/base/APIClientError.h"
#include "api/client/APIClient.h"
#include "api/endpoints/errorreport/ErrorReportEndpoint.h"
#include "api/envelope/EmptyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/errorreport/ErrorDataModel.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "platform/async/ErrorText.h"

namespace kx {

// Builds a report from the type alone. Name, message and os are always set; the subscription,
// protocol and public IP are added only for the connectRetryMax kind.
ErrorDataModel APIManager::getErrorData(const ErrorReportType &type) const
{
    ErrorDataModel report;
    report.errorType = type.typeName();
    report.errorMessage = type.message();
    if (type.kind() == ErrorReportType::Kind::connectRetryMax) {
        report.subID = type.subID();
        report.vpnProtocol = type.vpnType();
        report.publicIP = type.publicIP();
    }
    report.os = m_xPlatform;
    return report;
}

QCoro::Task<void> APIManager::requestErrorReport(ErrorReportType type, APIVersion version, CancelToken cancel)
{
    co_await sendErrorReport(getErrorData(type), version, cancel);
}

// Fills the report from loose arguments and the service; serviceType becomes the raw value of the
// service's type, or an empty string when the service has none.
QCoro::Task<void> APIManager::requestErrorReport(QString errorType, QString message, ServiceModel service,
    QString vpnType, QString subID, APIVersion version, CancelToken cancel)
{
    ErrorDataModel report;
    report.errorType = errorType;
    report.errorMessage = message;
    report.subID = subID;
    report.os = m_xPlatform;
    report.vpnProtocol = vpnType;
    report.serviceType = service.serviceType ? rawValue(*service.serviceType) : QString();
    report.publicIP = service.publicIP;
    co_await sendErrorReport(std::move(report), version, cancel);
}

// Unlike the other overloads, this one sets errorCode instead of errorType, takes the service type
// as text and sends no public IP.
QCoro::Task<void> APIManager::requestErrorReport(QString code, QString message, QString subID, QString vpnType,
    QString serviceType, APIVersion version, CancelToken cancel)
{
    ErrorDataModel report;
    report.errorCode = code;
    report.errorMessage = message;
    report.subID = subID;
    report.os = m_xPlatform;
    report.vpnProtocol = vpnType;
    report.serviceType = serviceType;
    co_await sendErrorReport(std::move(report), version, cancel);
}

QCoro::Task<void> APIManager::sendErrorReport(ErrorDataModel report, APIVersion version, CancelToken cancel)
{
    // The failure is kept as an exception_ptr so that describeError can render it after the try
    // block.
    std::exception_ptr failure;
    // begin sits inside the try, so a missing client or a bad base URL is swallowed just like a
    // network failure.
    try {
        const Call call = begin();
        const ErrorReportEndpoint endpoint(call.baseURL, report, version);
        co_await call.client->request<EmptyModel>(endpoint, cancel);
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    // The report is lost but the caller goes on as if it were delivered: only debug mode tells.
    if (failure)
        debugPrint(QStringLiteral("[ErrorReport] %1").arg(describeError(failure)));
}

} // namespace kx
