/*
 * Compares the version the web API publishes with the running one, and starts an update from the
 * last record received. check() stores the record only when the use case is still alive after the
 * request, which it learns from a weak pointer to its own lifetime token.
 */
#include "app/usecase/UpdateUseCase.h"

#include "api/facade/APIManager.h"
#include "api/models/app/AppVersionModel.h"
#include "app/bundle/AppBundle.h"
#include "app/update/UpdateRepository.h"
#include "app/utility/AppLog.h"

#include <QDebug>

namespace kx {

UpdateUseCase::UpdateUseCase(std::shared_ptr<UpdateRepository> updateRepository, APIManager &apiManager)
    : m_updater(std::move(updateRepository))
    , m_apiManager(apiManager)
{ }

QCoro::Task<bool> UpdateUseCase::check()
{
    const auto running = AppBundle::shortVersion();
    // Without a running version to compare, the check ends false before any request.
    if (!running)
        co_return false;
    const std::weak_ptr<int> alive = m_lifetime;
    AppVersionModel record;
    try {
        record = co_await m_apiManager.requestAppVersion(APIVersion::v1);
    } catch (const std::exception &error) {
        qCDebug(lcAppUsecase) << "version check failed:" << error.what();
        co_return false;
    }
    if (alive.expired())
        co_return false;
    m_info = record;
    co_return m_updater->checkNeedUpdate(*running, record.version);
}

QCoro::Task<void> UpdateUseCase::update()
{
    if (m_info && m_info->filePath)
        m_updater->update(*m_info->filePath);
    co_return;
}

} // namespace kx
