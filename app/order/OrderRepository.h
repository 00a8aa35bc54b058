#pragma once

#include "api/models/order/OrderCancelErrorCode.h"
#include "api/models/order/OrderCompleteModel.h"
#include "api/models/order/OrderDataModel.h"
#include "api/models/order/OrderModel.h"
#include "api/models/order/ProductInfoModel.h"
#include "app/order/OrderTypes.h"

#include <QCoroTask>
#include <QUuid>
#include <optional>
#include <vector>

namespace kx {

class APIManager;

/// The service's side of an order of service time. Every call uses API version v1 and
/// fails with the web API's error unchanged.
class OrderRepository {
public:
    virtual ~OrderRepository() = default;

    virtual QCoro::Task<std::vector<ProductInfoModel>> fetch(ProductType product, PayType pay) = 0;
    /// A UUID the web API does not know as an order token.
    virtual QCoro::Task<std::optional<QUuid>> makeAppAccountToken() = 0;
    virtual QCoro::Task<OrderModel> order(OrderDataModel data) = 0;
    virtual QCoro::Task<OrderCompleteModel> complete(QString orderID, QString transactionID) = 0;
    virtual QCoro::Task<bool> cancel(QString orderID, OrderCancelErrorCode errorCode) = 0;
};

/// The order repository over the web-API facade.
class OrderRepositoryImpl : public OrderRepository {
public:
    explicit OrderRepositoryImpl(APIManager &apiManager)
        : m_apiManager(apiManager)
    { }

    QCoro::Task<std::vector<ProductInfoModel>> fetch(ProductType product, PayType pay) override;
    /// Asks for a new UUID while the web API reports it taken, at most `maxTokenRounds`
    /// times; then fails with StoreOrderError::duplicateAppAccountToken.
    QCoro::Task<std::optional<QUuid>> makeAppAccountToken() override;
    QCoro::Task<OrderModel> order(OrderDataModel data) override;
    QCoro::Task<OrderCompleteModel> complete(QString orderID, QString transactionID) override;
    /// Reports the order cancelled by the user, with the fixed code and message.
    QCoro::Task<bool> cancel(QString orderID, OrderCancelErrorCode errorCode) override;

    static constexpr int maxTokenRounds = 5;
    static inline const QString cancelMessage = QStringLiteral("The user canceled the purchase.");

private:
    APIManager &m_apiManager;
};

} // namespace kx
