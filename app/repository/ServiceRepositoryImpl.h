#pragma once

#include "app/repository/ServiceRepository.h"

#include <memory>

namespace kx {

class CoreDataStore;
class Service;

/// The service repository over the local store's entity `Service`. The
/// registration date and the unpaid-order flag are not stored: a service read
/// back has neither.
class ServiceRepositoryImpl : public ServiceRepository {
public:
    explicit ServiceRepositoryImpl(std::shared_ptr<CoreDataStore> store);

    QCoro::Task<void> setService(ServiceModel service) override;
    QCoro::Task<std::vector<ServiceModel>> getServiceAll() override;
    QCoro::Task<std::optional<ServiceModel>> getService() override;
    QCoro::Task<void> deleteService() override;

    /// The record of a stored service (the conversion getService() makes).
    static ServiceModel model(const Service &entity);

private:
    std::shared_ptr<CoreDataStore> m_store;
};

} // namespace kx
