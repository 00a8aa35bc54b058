/*
 * Turns an optional service record and the connection state into the strings and flags the detail
 * rows show, with none standing in for absent values. The functions are free and keep no state.
 * remainPeriod and remainingTime take the current time as a parameter, so a fixed clock can be
 * passed in.
 */
#include "screens/detail/VPNDetailTexts.h"

#include "design/format/DateTextFormatting.h"
#include "design/localization/Localization.h"

namespace kx::VPNDetailTexts {

using design::Localization;

QString serviceName(const std::optional<ServiceModel> &service)
{
    // A missing record, an ended service or one with no service type gives none. Any type other
    // than staticVPN is named dynamic.
    if (!service || service->isEndService || !service->serviceType)
        return none;
    return Localization::localized(*service->serviceType == VPNServiceType::staticVPN
            ? QStringLiteral("Product_Static_VPN")
            : QStringLiteral("Product_Dynamic_VPN"));
}

namespace {

bool addressShows(const std::optional<ServiceModel> &service, VPNStatus status)
{
    if (!service || service->publicIP.isEmpty())
        return false;
    const bool down = status == VPNStatus::invalid || status == VPNStatus::disconnected;
    // The address is hidden only for a dynamic service whose status is invalid or disconnected. A
    // static address shows whatever the status.
    return !(down && service->serviceType == VPNServiceType::dynamicVPN);
}

} // namespace

QString publicIP(const std::optional<ServiceModel> &service, VPNStatus status)
{
    return addressShows(service, status) ? service->publicIP : none;
}

bool showsIPChange(const std::optional<ServiceModel> &service, VPNStatus status)
{
    return addressShows(service, status) && service->serviceType == VPNServiceType::staticVPN;
}

bool showsPayment(const std::optional<ServiceModel> &service)
{
    return service && service->payType == VPNServicePaymentType::normal;
}

QString remainPeriod(const std::optional<ServiceModel> &service, const QDateTime &now)
{
    return showsPayment(service) ? remainingTime(service->endDate, now) : none;
}

QString endDate(const std::optional<ServiceModel> &service)
{
    if (!service || service->isEndService || !service->payType)
        return none;
    // A billing service shows a recurring-payment label in place of a date.
    if (*service->payType == VPNServicePaymentType::billing)
        return Localization::localized(QStringLiteral("Recurring_Payment"));
    return design::DateTextFormatting::convertHyhpenDate(service->endDate);
}

QString connectTime(const std::optional<ServiceModel> &service, const QString &connectDate)
{
    if (service && service->isEndService)
        return none;
    return connectDate.isEmpty() ? QStringLiteral("00:00:00") : connectDate;
}

QString remainingTime(const QString &dateText, const QDateTime &now)
{
    const auto date = design::DateTextFormatting::toDate(dateText);
    if (!date)
        return {};
    const qint64 seconds = now.secsTo(*date);
    // Example: 90000 seconds left gives 1 followed by 일, because days are whole and truncated.
    // 3700 seconds gives 01:01, and 0 or less gives 00:00.
    if (seconds >= 24 * 3600)
        return QString::number(seconds / (24 * 3600)) + QStringLiteral("일");
    if (seconds <= 0)
        return QStringLiteral("00:00");
    // seconds / 60 % 60 keeps only the minutes past the hour. Leftover seconds are dropped.
    return QString::asprintf("%02lld:%02lld", seconds / 3600, seconds / 60 % 60);
}

} // namespace kx::VPNDetailTexts
