#pragma once

#include "api/models/service/ServiceConnectType.h"
#include "api/models/service/VPNServicePaymentType.h"
#include "api/models/service/VPNServiceType.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// The members of a service without an identity of their own; read and written as ServiceModel is.
struct ServiceDetailModel {
    qint64 no = 0;
    QString subID;
    std::optional<VPNServiceType> serviceType;
    QString publicIP;
    QString endDate;
    std::optional<VPNServicePaymentType> payType;
    ServiceConnectType connectType = ServiceConnectType::disconnected;
    bool isEndService = false;
    QString registDate;
    bool hasUnpaidOrder = false;

    static ServiceDetailModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;
};

} // namespace kx
