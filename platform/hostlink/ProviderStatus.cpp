/*
 * Converts a provider's registry status to and from JSON.
 */
#include "platform/hostlink/ProviderStatus.h"

#include "platform/hostlink/Protocol.h"

namespace kx::hostlink {

QJsonObject ProviderStatus::toJson() const
{
    return QJsonObject { { key::registered, registered }, { key::runnable, runnable }, { key::reason, reason } };
}

ProviderStatus ProviderStatus::fromJson(const QJsonObject &json)
{
    ProviderStatus status;
    status.registered = json.value(key::registered).toBool(false);
    // A status that is not registered is never runnable, whatever the reply claims.
    status.runnable = status.registered && json.value(key::runnable).toBool(false);
    status.reason = json.value(key::reason).toString();
    return status;
}

} // namespace kx::hostlink
