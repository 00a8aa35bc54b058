#pragma once

#include "app/order/OrderRepository.h"
#include "app/order/StoreRepository.h"

#include <memory>

namespace kx {

/// Holds the store and order repositories for buying service time; no operation of its own.
class OrderUseCase {
public:
    OrderUseCase(std::shared_ptr<StoreRepository> storeRepository, std::shared_ptr<OrderRepository> orderRepository)
        : store(std::move(storeRepository))
        , order(std::move(orderRepository))
    { }

    std::shared_ptr<StoreRepository> store;
    std::shared_ptr<OrderRepository> order;
};

} // namespace kx
