// Products and orders of service time bought through the store. Each call sends the access token.

#include "api/client/APIClient.h"
#include "api/endpoints/order/OrderCancelEndpoint.h"
#include "api/endpoints/order/OrderCompleteEndpoint.h"
#include "api/endpoints/order/OrderEndpoint.h"
#include "api/endpoints/order/OrderTokenEndpoint.h"
#include "api/endpoints/order/ProductEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/CodeMessageModel.h"
#include "api/envelope/StatusModel.h"
#include "api/facade/APIManager.h"
#include "api/models/order/OrderCancelDataModel.h"
#include "api/models/order/OrderCompleteModel.h"
#include "api/models/order/OrderDataModel.h"
#include "api/models/order/OrderModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "api/models/service/ServiceProductType.h"
#include "api/models/service/VPNServicePaymentType.h"

namespace kx {

// Sends the access token and packs the service and payment types into a ProductInfoDataModel. The
// answer's headers go to saveTokens only after the awaited request returns, so a request that ends
// in an exception skips that step.
QCoro::Task<std::vector<ProductInfoModel>> APIManager::requestProductsInfo(
    ServiceProductType serviceType, VPNServicePaymentType payType, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const ProductEndpoint endpoint(
        call.baseURL, tokens(Tokens::accessOnly), ProductInfoDataModel(serviceType, payType), version);
    auto response = co_await call.client->request<BodyModel<std::vector<ProductInfoModel>>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.data;
}

// The answer is decoded as a bare StatusModel rather than a BodyModel, so only the status flag
// comes back.
QCoro::Task<bool> APIManager::requestOrderToken(QString uuid, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const OrderTokenEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), uuid, version);
    auto response = co_await call.client->request<StatusModel>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.status;
}

// Follows the same order as the other calls here: build the endpoint with the access token, await
// the answer, hand the headers to saveTokens, then return the body's data.
QCoro::Task<OrderModel> APIManager::requestOrder(OrderDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const OrderEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), data, version);
    auto response = co_await call.client->request<BodyModel<OrderModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.data;
}

// The two IDs are packed into an OrderCompleteDataModel by designated initializers; any other
// fields of that model keep their defaults.
QCoro::Task<OrderCompleteModel> APIManager::requestOrderComplete(
    QString orderID, QString transactionID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const OrderCompleteEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly),
        OrderCompleteDataModel { .orderID = orderID, .transactionID = transactionID }, version);
    auto response = co_await call.client->request<BodyModel<OrderCompleteModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.data;
}

// The status and the code-message data go to debugPrintFalseStatus before the tokens are saved.
// Only the status flag is returned, so the caller sees true or false but not the message.
QCoro::Task<bool> APIManager::requestOrderCancel(OrderCancelDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const OrderCancelEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), data, version);
    auto response = co_await call.client->request<BodyModel<CodeMessageModel>>(endpoint, cancel);
    debugPrintFalseStatus(response.value.status, response.value.data);
    saveTokens(response.headers);
    co_return response.value.status;
}

} // namespace kx
