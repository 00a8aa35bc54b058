/*
 * Flattens the three service lists into the paged list's rows in the order given. Each row carries
 * its kind, its sub-ID as key and display name, a spoken description, and the service itself as
 * the row value. Ended rows are disabled, and they all share one localised No_Service description
 * that is fetched once.
 */
#include "screens/vpnlist/VPNListRows.h"

#include "design/localization/Localization.h"
#include "design/text/DisplayText.h"
#include "screens/vpnlist/VPNListRowText.h"

#include <QStringList>

namespace kx {

QString VPNListRows::description(const ServiceModel &service, bool isCurrentVPN)
{
    QStringList parts;
    // A missing product is left out rather than joined as an empty part, so a service with no kind
    // reads "period | -" without a leading separator.
    if (const QString product = VPNListRowText::product(service); !product.isEmpty())
        parts << product;
    parts << VPNListRowText::period(service) << VPNListRowText::publicIP(service, isCurrentVPN);
    return parts.join(QStringLiteral(" | "));
}

QList<PagedListRow> VPNListRows::make(
    const QList<ServiceModel> &current, const QList<ServiceModel> &active, const QList<ServiceModel> &ended)
{
    QList<PagedListRow> rows;
    rows.reserve(current.size() + active.size() + ended.size());
    for (const auto &service : current)
        rows.append({ .key = service.subID,
            .kind = Kind::current,
            .name = design::displayText(service.subID),
            .description = description(service, true),
            .value = QVariant::fromValue(service) });
    for (const auto &service : active)
        rows.append({ .key = service.subID,
            .kind = Kind::active,
            .name = design::displayText(service.subID),
            .description = description(service, false),
            .value = QVariant::fromValue(service) });
    const QString noService = design::Localization::localized(QStringLiteral("No_Service"));
    for (const auto &service : ended)
        rows.append({ .key = service.subID,
            .kind = Kind::ended,
            .name = design::displayText(service.subID),
            .description = noService,
            .enabled = false,
            .value = QVariant::fromValue(service) });
    return rows;
}

} // namespace kx
