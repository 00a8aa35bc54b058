/*
 * Keeps one key table and one read/write pair for the service members, written as templates over
 * any model with the same member names, so ServiceModel and ServiceDetailModel decode and encode
 * identically. read fills a model from a keyed container that the caller has already opened; write
 * builds a fresh JSON object from the model's members.
 */
#pragma once

// The members shared by ServiceModel and ServiceDetailModel, read and written in one place.

#include "api/json/JsonDecoder.h"
#include "api/json/JsonEncoder.h"
#include "api/models/YesNoFlag.h"
#include "api/models/service/ServiceConnectType.h"
#include "api/models/service/VPNServicePaymentType.h"
#include "api/models/service/VPNServiceType.h"

namespace kx::servicefields {

inline constexpr const char *noKey = "no";
inline constexpr const char *subIDKey = "subId";
inline constexpr const char *serviceTypeKey = "srvType";
inline constexpr const char *publicIPKey = "pubIp";
inline constexpr const char *endDateKey = "endDate";
inline constexpr const char *payTypeKey = "payType";
inline constexpr const char *connectTypeKey = "connectType";
inline constexpr const char *isEndServiceKey = "serviceEndedYn";
inline constexpr const char *registDateKey = "regDate";
inline constexpr const char *hasUnpaidOrderKey = "hasUnpaidOrder";

template <typename Model> void read(const JsonKeyedDecoder &c, Model &model)
{
    // Number and sub-ID use the plain safeDecode; every later member is read as optional and falls
    // back to a default.
    model.no = c.safeDecode<qint64>(noKey);
    model.subID = c.safeDecode<QString>(subIDKey);
    // Kind and payment type are read as text: a text outside the cases leaves the field absent.
    model.serviceType
        = fromRawValue<VPNServiceType>(c.safeDecodeIfPresent<QString>(serviceTypeKey).value_or(QString()));
    model.publicIP = c.safeDecodeIfPresent<QString>(publicIPKey).value_or(QString());
    model.endDate = c.safeDecodeIfPresent<QString>(endDateKey).value_or(QString());
    model.payType = fromRawValue<VPNServicePaymentType>(c.safeDecodeIfPresent<QString>(payTypeKey).value_or(QString()));
    // The connection state is read as the enumeration itself: an unknown text fails the answer.
    model.connectType
        = c.safeDecodeIfPresent<ServiceConnectType>(connectTypeKey).value_or(ServiceConnectType::disconnected);
    // The ended flag is read as optional text under its own key and handed as is to isYesFlag,
    // which yields the bool.
    model.isEndService = isYesFlag(c.safeDecodeIfPresent<QString>(isEndServiceKey));
    model.registDate = c.safeDecodeIfPresent<QString>(registDateKey).value_or(QString());
    model.hasUnpaidOrder = c.safeDecodeIfPresent<bool>(hasUnpaidOrderKey).value_or(false);
}

template <typename Model> JsonValue write(const Model &model)
{
    JsonEncoder e;
    e.encode(subIDKey, model.subID);
    // Absent kind and payment type are left out of the output; every other member is always
    // written, empty text included.
    e.encodeIfPresent(serviceTypeKey, model.serviceType);
    e.encode(publicIPKey, model.publicIP);
    e.encode(registDateKey, model.registDate);
    e.encode(isEndServiceKey, model.isEndService);
    e.encode(noKey, model.no);
    e.encode(endDateKey, model.endDate);
    e.encodeIfPresent(payTypeKey, model.payType);
    e.encode(connectTypeKey, model.connectType);
    e.encode(hasUnpaidOrderKey, model.hasUnpaidOrder);
    return std::move(e).value();
}

} // namespace kx::servicefields
