#pragma once

#include "api/models/service/ServiceModel.h"

#include <QDateTime>
#include <QString>

namespace kx {

/// The texts of a service row's second line, kept apart from the drawing so that each
/// rule reads on its own.
struct VPNListRowText {
    /// "Product_Static_VPN" or "Product_Dynamic_VPN" localised; empty without a kind.
    static QString product(const ServiceModel &data);
    /// For a one-off payment the time left until `endDate` (empty for an ended service or a
    /// date that cannot be read); "Recurring_Payment" localised for billing or no payment type.
    static QString period(const ServiceModel &data, const QDateTime &now = QDateTime::currentDateTime());
    /// "-" without an address; a dynamic-IP service shows its address only in the current row.
    static QString publicIP(const ServiceModel &data, bool isCurrentVPN);
};

} // namespace kx
