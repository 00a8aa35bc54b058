#pragma once

#include "api/models/service/ServiceProductType.h"
#include "api/models/service/VPNServicePaymentType.h"

#include <QString>

namespace kx {

/// The query of the product list: the raw values of a product kind and a payment type.
struct ProductInfoDataModel {
    ProductInfoDataModel(ServiceProductType serviceType, VPNServicePaymentType payType)
        : serviceType(rawValue(serviceType))
        , payType(rawValue(payType))
    { }

    QString serviceType;
    QString payType;

    static constexpr const char *serviceTypeKey = "srvType";
    static constexpr const char *payTypeKey = "payType";
};

} // namespace kx
