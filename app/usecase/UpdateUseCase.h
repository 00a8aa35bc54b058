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
};

} // namespace kx
