#pragma once

#include "api/base/APIVersion.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/models/errorreport/ErrorReportType.h"
#include "api/models/service/ServiceModel.h"
#include "api/models/session/ConnectModel.h"
#include "platform/async/CancelToken.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

/// The web-API calls a connect attempt makes. The calls an attempt waits on take its cancel token; the
/// terminated notice and the error reports run to their end.
class ConnectWebApi {
public:
    virtual ~ConnectWebApi() = default;

    virtual QCoro::Task<BodyModel<CodeMessageModel>> requestTerminateRequest(
        QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel)
        = 0;
    virtual QCoro::Task<BodyModel<ConnectModel>> requestConnectInfo(
        QString vpnName, QString subID, std::optional<QString> deviceID, APIVersion version, CancelToken cancel)
        = 0;
    virtual QCoro::Task<void> requestTerminated(QString subID, APIVersion version) = 0;
    virtual QCoro::Task<void> requestErrorReport(ErrorReportType type, APIVersion version) = 0;
    virtual QCoro::Task<void> requestErrorReport(
        QString errorType, QString message, ServiceModel service, QString vpnType, QString subID, APIVersion version)
        = 0;
};

} // namespace kx
