#pragma once

#include "api/models/service/ServiceModel.h"

#include <QCoroTask>
#include <optional>
#include <vector>

namespace kx {

/// The VPN service the user works with, kept in the local store (at most one).
/// Every operation fails with the store's error unchanged.
class ServiceRepository {
public:
    virtual ~ServiceRepository() = default;

    /// Replaces whatever is stored with `service`.
    virtual QCoro::Task<void> setService(ServiceModel service) = 0;
    /// Every stored service, ascending by sub-ID.
    virtual QCoro::Task<std::vector<ServiceModel>> getServiceAll() = 0;
    /// The first stored service (ascending by sub-ID), or nothing.
    virtual QCoro::Task<std::optional<ServiceModel>> getService() = 0;
    virtual QCoro::Task<void> deleteService() = 0;
};

} // namespace kx
