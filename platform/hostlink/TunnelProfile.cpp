#include "platform/hostlink/TunnelProfile.h"

#include "platform/hostlink/PlatformError.h"

#include <QJsonArray>

namespace kx::hostlink {

namespace {
const QString kIdentifier = QStringLiteral("identifier");
const QString kLocalizedDescription = QStringLiteral("localizedDescription");
const QString kEnabled = QStringLiteral("enabled");
const QString kOnDemandEnabled = QStringLiteral("onDemandEnabled");
const QString kOnDemandRules = QStringLiteral("onDemandRules");
const QString kProtocolConfiguration = QStringLiteral("protocolConfiguration");

[[noreturn]] void refuse(const QString &field)
{
    throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("malformed profile field ") + field);
}

bool flag(const QJsonObject &object, const QString &key)
{
    const auto value = object.value(key);
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        refuse(key);
    return value.toBool();
}
} // namespace

bool TunnelProfile::wantsOnDemandConnect() const
{
    if (!enabled || !onDemandEnabled)
        return false;
    for (const auto &rule : onDemandRules)
        if (rule.action == OnDemandRule::Action::connect)
            return true;
    return false;
}

QJsonObject TunnelProfile::toJson() const
{
    QJsonArray rules;
    for (const auto &rule : onDemandRules)
        rules.append(rule.toJson());
    QJsonObject object {
        { kIdentifier, identifier },
        { kEnabled, enabled },
        { kOnDemandEnabled, onDemandEnabled },
        { kOnDemandRules, rules },
    };
    if (localizedDescription)
        object.insert(kLocalizedDescription, *localizedDescription);
    if (protocolConfiguration)
        object.insert(kProtocolConfiguration, protocolConfiguration->toJson());
    return object;
}

TunnelProfile TunnelProfile::fromJson(const QJsonObject &object)
{
    TunnelProfile profile;
    const auto identifier = object.value(kIdentifier);
    if (identifier.isString())
        profile.identifier = identifier.toString();
    else if (!identifier.isUndefined() && !identifier.isNull())
        refuse(kIdentifier);
    const auto description = object.value(kLocalizedDescription);
    if (description.isString())
        profile.localizedDescription = description.toString();
    else if (!description.isUndefined() && !description.isNull())
        refuse(kLocalizedDescription);
    profile.enabled = flag(object, kEnabled);
    profile.onDemandEnabled = flag(object, kOnDemandEnabled);
    const auto rules = object.value(kOnDemandRules);
    if (rules.isArray()) {
        for (const auto &rule : rules.toArray()) {
            if (!rule.isObject())
                refuse(kOnDemandRules);
            profile.onDemandRules.append(OnDemandRule::fromJson(rule.toObject()));
        }
    } else if (!rules.isUndefined() && !rules.isNull()) {
        refuse(kOnDemandRules);
    }
    const auto protocol = object.value(kProtocolConfiguration);
    if (protocol.isObject())
        profile.protocolConfiguration = TunnelProviderProtocol::fromJson(protocol.toObject());
    else if (!protocol.isUndefined() && !protocol.isNull())
        refuse(kProtocolConfiguration);
    return profile;
}

} // namespace kx::hostlink
