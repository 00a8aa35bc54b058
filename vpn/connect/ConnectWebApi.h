#pragma once

#include "api/base/APIVersion.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

/// The web-API calls a connect attempt makes.
class ConnectWebApi {
public:
    virtual ~ConnectWebApi() = default;

    virtual QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString subID, std::optional<QString> deviceID, APIVersion version)
        = 0;
    virtual QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(
        QString vpnName, QString subID, std::optional<QString> deviceID, APIVersion version)
        = 0;
    virtual QCoro::Task<void> requestTerminated(QString subID, APIVersion version) = 0;
    virtual QCoro::Task<void> requestErrorReport(ErrorReportType type, APIVersion version) = 0;
    virtual QCoro::Task<void> requestErrorReport(
        QString errorType, QString message, ServiceModel service, QString vpnType, QString subID, APIVersion version)
        = 0;
};

} // namespace kx
