#pragma once

#include "api/models/service/ServiceConnectType.h"
#include "api/models/service/VPNServicePaymentType.h"
#include "api/models/service/VPNServiceType.h"

#include <QString>
#include <optional>

namespace kx {

class JsonDecoder;
class JsonValue;

/// One VPN service of the customer, identified by its number `no`.
class ServiceModel {
public:
    ServiceModel() = default;
    /// Takes the kind and payment type as raw texts (as the local store keeps them); a text
    /// outside the cases leaves the field absent.
    ServiceModel(qint64 no, QString subID, const QString &serviceType, QString publicIP, QString endDate,
        const QString &payType, ServiceConnectType connectType, bool isEndService, QString registDate,
        bool hasUnpaidOrder);

    /// Equal to `no` as the record was made or read.
    qint64 id() const { return m_id; }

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

    static ServiceModel decode(const JsonDecoder &decoder);
    JsonValue encode() const;

private:
    qint64 m_id = 0;
};

} // namespace kx
