#pragma once

#include "api/models/service/ServiceModel.h"
#include "screens/common/PagedListRow.h"

#include <QList>
#include <QMetaType>

namespace kx {

/// The service list's rows: the current VPN's service first, then the active services, then
/// the ended ones (which take no press), each keyed by its sub-ID.
struct VPNListRows {
    enum Kind { current, active, ended };

    static QList<PagedListRow> make(
        const QList<ServiceModel> &current, const QList<ServiceModel> &active, const QList<ServiceModel> &ended);
    /// What assistive technology reads for a row after its sub-ID: the second line.
    static QString description(const ServiceModel &service, bool isCurrentVPN);
};

} // namespace kx

Q_DECLARE_METATYPE(kx::ServiceModel)
