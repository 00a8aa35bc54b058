#pragma once

#include <QString>

namespace kx {

/// The order and page asked of a payment's product list; the order ID goes into the path.
struct PaymentProductDataModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and these records are passed straight into facade calls.
    PaymentProductDataModel() = default;
    PaymentProductDataModel(QString orderID, qint64 page, qint64 size, QString sort)
        : orderID(std::move(orderID))
        , page(page)
        , size(size)
        , sort(std::move(sort))
    { }

    QString orderID;
    qint64 page = 0;
    qint64 size = 0;
    QString sort;

    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";
    static constexpr const char *sortKey = "sort";
};

} // namespace kx
