#pragma once

#include <QString>

namespace kx {

/// The page asked of the payment list; its members become query items.
struct PaymentListDataModel {
    qint64 page = 0;
    qint64 size = 0;
    QString sort;

    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";
    static constexpr const char *sortKey = "sort";
};

} // namespace kx
