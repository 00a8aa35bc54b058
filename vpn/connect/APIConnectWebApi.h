/*
 * Declares the ConnectWebApi implementation that hands every call to APIManager.
 */
#pragma once

#include "vpn/connect/ConnectWebApi.h"

namespace kx {

// Only declared, since the class holds just a reference to it.
class APIManager;

/// The connect attempt's web-API calls, made through the application's API facade.
class APIConnectWebApi : public ConnectWebApi {
public:
    explicit APIConnectWebApi(APIManager &api);

    QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel) override;
    QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(QString vpnName, QString subID,
        std::optional<QString> deviceID, APIVersion version, CancelToken cancel) override;
    QCoro::Task<void> requestTerminated(QString subID, APIVersion version) override;
    QCoro::Task<void> requestErrorReport(ErrorReportType type, APIVersion version) override;
    QCoro::Task<void> requestErrorReport(QString errorType, QString message, ServiceModel service, QString vpnType,
        QString subID, APIVersion version) override;

private:
    // Not owned; a reference member, so the object cannot be reassigned and must not outlive the
    // manager.
    APIManager &m_api;
};

} // namespace kx
