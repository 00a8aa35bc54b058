#pragma once

#include "api/models/service/ServiceModel.h"
#include "platform/hostlink/VPNStatus.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kx {

/// What the rows of the detail screen's information box show, from the record and the
/// connection state. "-" stands for a value that is absent or does not apply.
namespace VPNDetailTexts {

inline const QString none = QStringLiteral("-");

/// The product name; "-" without a kind and for an ended service.
QString serviceName(const std::optional<ServiceModel> &service);
/// The public address, or "-" when there is none to show (a dynamic-IP address is its
/// connection's only while connected).
QString publicIP(const std::optional<ServiceModel> &service, VPNStatus status);
/// Whether the IP row carries the IP-change link: a static-IP service whose address shows.
bool showsIPChange(const std::optional<ServiceModel> &service, VPNStatus status);
/// The time left of a service paid once; "-" for other payment kinds.
QString remainPeriod(const std::optional<ServiceModel> &service, const QDateTime &now = QDateTime::currentDateTime());
/// Whether the remaining period carries the payment link (a service paid once).
bool showsPayment(const std::optional<ServiceModel> &service);
QString endDate(const std::optional<ServiceModel> &service);
/// The running connect time, "00:00:00" while none runs; "-" for an ended service.
QString connectTime(const std::optional<ServiceModel> &service, const QString &connectDate);

/// Time left until a "yyyy-MM-dd HH:mm:ss" date: whole days and "일" when at least one day
/// remains, else hours and minutes as "HH:mm" ("00:00" once passed); empty when unreadable.
QString remainingTime(const QString &dateText, const QDateTime &now = QDateTime::currentDateTime());

} // namespace VPNDetailTexts

} // namespace kx
