#pragma once

#include "api/models/app/AppVersionModel.h"

#include <QCoroTask>
#include <memory>
#include <optional>

namespace kx {

class APIManager;
class UpdateRepository;

/// The version check at start and the start of an update.
class UpdateUseCase {
public:
    UpdateUseCase(std::shared_ptr<UpdateRepository> updateRepository, APIManager &apiManager);

    /// True when the web API publishes a newer version than the running one; false on any
    /// failure (the last record received is kept).
    QCoro::Task<bool> check();
    /// Checks the feed of the record check() received, when it names one.
    QCoro::Task<void> update();

    const std::optional<AppVersionModel> &info() const { return m_info; }

private:
    std::shared_ptr<UpdateRepository> m_updater;
    APIManager &m_apiManager;
    std::optional<AppVersionModel> m_info;
    /// Expires with the use case, so a check that ends after it is gone touches nothing.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace kx
