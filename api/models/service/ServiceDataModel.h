#pragma once

#include <QString>

namespace kx {

/// The query of the service list.
struct ServiceDataModel {
    // Memberwise constructor rather than aggregate initialisation: GCC 12 destroys a braced aggregate
    // argument of a co_await-ed call twice, and these records are passed straight into facade calls.
    ServiceDataModel() = default;
    ServiceDataModel(QString connectType, qint64 page, qint64 size)
        : connectType(std::move(connectType))
        , page(page)
        , size(size)
    { }

    /// Connection-state filter; the empty text means no filter.
    QString connectType;
    qint64 page = 0;
    qint64 size = 0;

    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";
    static constexpr const char *connectTypeKey = "connectType";
};

} // namespace kx
