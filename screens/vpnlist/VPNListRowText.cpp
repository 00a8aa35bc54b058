/*
 * Derives the three texts of a service row's second line from the service model alone, so the row
 * widget and the spoken row description use the same wording.
 */
#include "screens/vpnlist/VPNListRowText.h"

#include "design/format/DateTextFormatting.h"
#include "design/localization/Localization.h"

namespace kx {

using design::Localization;

QString VPNListRowText::product(const ServiceModel &data)
{
    if (!data.serviceType)
        return {};
    return Localization::localized(*data.serviceType == VPNServiceType::staticVPN
            ? QStringLiteral("Product_Static_VPN")
            : QStringLiteral("Product_Dynamic_VPN"));
}

QString VPNListRowText::period(const ServiceModel &data, const QDateTime &now)
{
    // Any payment type other than normal, including none, counts as recurring, and this is checked
    // before the ended flag.
    if (data.payType != VPNServicePaymentType::normal)
        return Localization::localized(QStringLiteral("Recurring_Payment"));
    if (data.isEndService)
        return {};
    return design::DateTextFormatting::relativeDateTime(data.endDate, now);
}

QString VPNListRowText::publicIP(const ServiceModel &data, bool isCurrentVPN)
{
    const QString none = QStringLiteral("-");
    if (data.publicIP.isEmpty())
        return none;
    // A static service, or one with no kind, shows its address in every row; a dynamic one shows
    // it only in the current row.
    if (isCurrentVPN || data.serviceType != VPNServiceType::dynamicVPN)
        return data.publicIP;
    return none;
}

} // namespace kx
