/*
 * Builds a ServiceModel either from raw store texts or from JSON. Both paths set the private id
 * from no, which the shared field reader cannot reach.
 */
#include "api/models/service/ServiceModel.h"

#include "api/models/service/ServiceFields.h"

namespace kx {

ServiceModel::ServiceModel(qint64 no, QString subID, const QString &serviceType, QString publicIP, QString endDate,
    const QString &payType, ServiceConnectType connectType, bool isEndService, QString registDate, bool hasUnpaidOrder)
    : no(no)
    , subID(std::move(subID))
    , serviceType(fromRawValue<VPNServiceType>(serviceType))
    , publicIP(std::move(publicIP))
    , endDate(std::move(endDate))
    , payType(fromRawValue<VPNServicePaymentType>(payType))
    , connectType(connectType)
    , isEndService(isEndService)
    , registDate(std::move(registDate))
    , hasUnpaidOrder(hasUnpaidOrder)
    , m_id(no)
{ }

ServiceModel ServiceModel::decode(const JsonDecoder &decoder)
{
    auto c = decoder.container();
    ServiceModel model;
    servicefields::read(c, model);
    // servicefields::read writes only public members, so the id is copied here after it; a later
    // change to no leaves id as it was.
    model.m_id = model.no;
    return model;
}

JsonValue ServiceModel::encode() const
{
    return servicefields::write(*this);
}

} // namespace kx
