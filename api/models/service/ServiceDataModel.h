#pragma once

#include <QString>

namespace kx {

/// The query of the service list.
struct ServiceDataModel {
    /// Connection-state filter; the empty text means no filter.
    QString connectType;
    qint64 page = 0;
    qint64 size = 0;

    static constexpr const char *pageKey = "page";
    static constexpr const char *sizeKey = "size";
    static constexpr const char *connectTypeKey = "connectType";
};

} // namespace kx
