// The customer's payment history. Each call sends the access token.

#include "api/client/APIClient.h"
#include "api/endpoints/payment/PaymentDetailEndpoint.h"
#include "api/endpoints/payment/PaymentListEndpoint.h"
#include "api/endpoints/payment/PaymentProductListEndpoint.h"
#include "api/envelope/BodyModel.h"
#include "api/envelope/PageBodyModel.h"
#include "api/facade/APIManager.h"
#include "api/models/payment/PaymentDetailModel.h"
#include "api/models/payment/PaymentListDataModel.h"
#include "api/models/payment/PaymentModel.h"
#include "api/models/payment/PaymentProductDataModel.h"
#include "api/models/payment/PaymentProductModel.h"

namespace kx {

// Returns the whole page envelope, so the caller keeps the paging fields and status. The filter
// model goes to the endpoint unchanged, the access token is sent, and the answer's headers are
// handed to saveTokens.
QCoro::Task<PageBodyModel<PaymentModel>> APIManager::requestPaymentList(
    PaymentListDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PaymentListEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), data, version);
    auto response = co_await call.client->request<PageBodyModel<PaymentModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value;
}

// Looks up one payment by order ID and unwraps the BodyModel, so the status is dropped and only
// the detail reaches the caller.
QCoro::Task<PaymentDetailModel> APIManager::requestPaymentDetail(
    QString orderID, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PaymentDetailEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), orderID, version);
    auto response = co_await call.client->request<BodyModel<PaymentDetailModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value.data;
}

// Works like the payment list but for the products of payments: the page envelope is returned
// whole, and the headers are passed to saveTokens after the answer is awaited.
QCoro::Task<PageBodyModel<PaymentProductModel>> APIManager::requestPaymentProducts(
    PaymentProductDataModel data, APIVersion version, CancelToken cancel)
{
    const Call call = begin();
    const PaymentProductListEndpoint endpoint(call.baseURL, tokens(Tokens::accessOnly), data, version);
    auto response = co_await call.client->request<PageBodyModel<PaymentProductModel>>(endpoint, cancel);
    saveTokens(response.headers);
    co_return response.value;
}

} // namespace kx
