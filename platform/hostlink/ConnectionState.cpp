/*
 * Converts a connection state to and from JSON, with the date as epoch milliseconds or null.
 */
#include "platform/hostlink/ConnectionState.h"

#include "platform/hostlink/Protocol.h"

namespace kx::hostlink {

QJsonObject ConnectionState::toJson() const
{
    return QJsonObject {
        { key::status, int(status) },
        { key::connectedDate, connectedDate ? QJsonValue(connectedDate->toMSecsSinceEpoch()) : QJsonValue() },
    };
}

ConnectionState ConnectionState::fromJson(const QJsonObject &object)
{
    ConnectionState state;
    state.status = vpnStatusFromInt(object.value(key::status).toInt(0));
    const auto date = object.value(key::connectedDate);
    // A missing, null or non-number date leaves the state without a date; a present one is read as
    // UTC.
    if (date.isDouble())
        state.connectedDate = QDateTime::fromMSecsSinceEpoch(date.toInteger(), Qt::UTC);
    return state;
}

} // namespace kx::hostlink
