/*
 * Turns the app's product and payment kinds into the web API's enums and passes each order request
 * to APIManager at version v1, returning its answer. Each call sends one request, except the token
 * search, which may send up to five in a row. Request failures reach the caller as they are, and
 * so does the exception raised when every token comes back taken.
 */
#include "api/facade/APIManager.h"
#include "api/models/order/OrderCancelDataModel.h"
#include "api/models/order/OrderCompleteModel.h"
#include "api/models/order/OrderDataModel.h"
#include "api/models/order/OrderModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "api/models/service/ServiceProductType.h"
#include "api/models/service/VPNServicePaymentType.h"
#include "app/order/OrderRepository.h"

namespace kx {

QCoro::Task<std::vector<ProductInfoModel>> OrderRepositoryImpl::fetch(ProductType product, PayType pay)
{
    // ProductType has only these two values, so anything that is not staticVPN is dynamicVPN.
    const ServiceProductType serviceType
        = product == ProductType::staticVPN ? ServiceProductType::staticVPN : ServiceProductType::dynamicVPN;
    // Likewise, anything that is not normal payment becomes billing.
    const VPNServicePaymentType payType
        = pay == PayType::normal ? VPNServicePaymentType::normal : VPNServicePaymentType::billing;
    co_return co_await m_apiManager.requestProductsInfo(serviceType, payType, APIVersion::v1);
}

QCoro::Task<std::optional<QUuid>> OrderRepositoryImpl::makeAppAccountToken()
{
    // Bounded: a service that keeps answering "taken" must not keep the purchase asking for ever.
    for (int round = 0; round < maxTokenRounds; ++round) {
        // A new random UUID each round, so a taken one is never asked about twice in a row.
        const QUuid token = QUuid::createUuid();
        const bool taken
            = co_await m_apiManager.requestOrderToken(token.toString(QUuid::WithoutBraces).toUpper(), APIVersion::v1);
        // A false answer means the token is free, so the first free token ends the search; with
        // maxTokenRounds at 5, at most five requests are sent.
        if (!taken)
            co_return token;
    }
    // Reached only when all five answers said taken, so this implementation never returns an empty
    // optional.
    throw StoreOrderError(StoreOrderError::Case::duplicateAppAccountToken);
}

QCoro::Task<OrderModel> OrderRepositoryImpl::order(OrderDataModel data)
{
    co_return co_await m_apiManager.requestOrder(std::move(data), APIVersion::v1);
}

QCoro::Task<OrderCompleteModel> OrderRepositoryImpl::complete(QString orderID, QString transactionID)
{
    co_return co_await m_apiManager.requestOrderComplete(std::move(orderID), std::move(transactionID), APIVersion::v1);
}

QCoro::Task<bool> OrderRepositoryImpl::cancel(QString orderID, OrderCancelErrorCode errorCode)
{
    // Every error code gets the same cancelMessage; only the order ID and the code vary from call
    // to call.
    OrderCancelDataModel data(std::move(orderID), errorCode, cancelMessage);
    co_return co_await m_apiManager.requestOrderCancel(std::move(data), APIVersion::v1);
}

} // namespace kx
