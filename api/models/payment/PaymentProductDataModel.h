#pragma once

#include <QString>

namespace kx {

/// The order and page asked of a payment's product list; the order ID goes into the path.
struct PaymentProductDataModel {
    QString orderID;
    qint64 page = 0;
    qint64 size = 0;
    QString sort;

    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";
    static constexpr const char *sortKey = "sort";
};

} // namespace kx
