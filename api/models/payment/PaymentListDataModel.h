#pragma once

#include <QString>

namespace kx {

/// The page asked of the payment list; its members become query items.
struct PaymentListDataModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and these records are passed straight into facade calls.
    PaymentListDataModel() = default;
    PaymentListDataModel(qint64 page, qint64 size, QString sort)
        : page(page)
        , size(size)
        , sort(std::move(sort))
    { }

    qint64 page = 0;
    qint64 size = 0;
    QString sort;

    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";
    static constexpr const char *sortKey = "sort";
};

} // namespace kx
