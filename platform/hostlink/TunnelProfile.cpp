/*
 * Reads and writes tunnel profiles as JSON and decides whether a profile should connect on demand.
 * fromJson reads fields through FieldReader under the context "profile" and hands each rule and
 * the protocol to their own fromJson.
 */
#include "platform/hostlink/TunnelProfile.h"

#include "platform/hostlink/FieldReader.h"

#include <QJsonArray>

namespace kx::hostlink {

namespace {
const QString kIdentifier = QStringLiteral("identifier");
const QString kLocalizedDescription = QStringLiteral("localizedDescription");
const QString kEnabled = QStringLiteral("enabled");
const QString kOnDemandEnabled = QStringLiteral("onDemandEnabled");
const QString kOnDemandRules = QStringLiteral("onDemandRules");
const QString kProtocolConfiguration = QStringLiteral("protocolConfiguration");
} // namespace

bool TunnelProfile::wantsOnDemandConnect() const
{
    // Either switch being off settles it at once. Otherwise a single connect rule is enough, and
    // rules with other actions do not count.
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
    // The description and the protocol are written only when present, so fromJson reads a missing
    // one back as nullopt.
    if (localizedDescription)
        object.insert(kLocalizedDescription, *localizedDescription);
    if (protocolConfiguration)
        object.insert(kProtocolConfiguration, protocolConfiguration->toJson());
    return object;
}

TunnelProfile TunnelProfile::fromJson(const QJsonObject &object)
{
    const FieldReader fields(object, QStringLiteral("profile"));
    TunnelProfile profile;
    // A missing identifier reads as empty, which is the state of a profile the host has not saved
    // yet.
    profile.identifier = fields.optionalText(kIdentifier).value_or(QString());
    profile.localizedDescription = fields.optionalText(kLocalizedDescription);
    profile.enabled = fields.flag(kEnabled);
    profile.onDemandEnabled = fields.flag(kOnDemandEnabled);
    for (const auto &rule : fields.array(kOnDemandRules)) {
        // Each rule entry must be a JSON object; any other entry is reported through fields.refuse
        // as a bad onDemandRules field.
        if (!rule.isObject())
            fields.refuse(kOnDemandRules);
        profile.onDemandRules.append(OnDemandRule::fromJson(rule.toObject()));
    }
    if (const auto protocol = fields.optionalObject(kProtocolConfiguration))
        profile.protocolConfiguration = TunnelProviderProtocol::fromJson(*protocol);
    return profile;
}

} // namespace kx::hostlink
