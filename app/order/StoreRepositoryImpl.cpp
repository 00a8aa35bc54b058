/*
 * Both fetch and purchase throw inside the coroutine, so the error surfaces when the task is
 * awaited.
 */
#include "app/order/OrderTypes.h"
#include "app/order/StoreRepository.h"

namespace kx {

QCoro::Task<std::vector<StoreProduct>> StoreRepositoryImpl::fetch(QStringList)
{
    throw StoreUnavailableError();
    // Never reached; a co_return is what makes the function a coroutine.
    co_return {};
}

QCoro::Task<StoreTransaction> StoreRepositoryImpl::purchase(StoreProduct, QUuid)
{
    throw StoreUnavailableError();
    co_return {};
}

QCoro::Task<void> StoreRepositoryImpl::update()
{
    co_return;
}

} // namespace kx
