/*
 * Converts an on-demand rule to and from its JSON wire form. Both directions use the one kActions
 * table, so each Action and its text always agree.
 */
#include "platform/hostlink/OnDemandRule.h"

#include "platform/hostlink/PlatformError.h"

#include <array>
#include <utility>

namespace kx::hostlink {

namespace {
const QString kAction = QStringLiteral("action");
const QString kInterfaceTypeMatch = QStringLiteral("interfaceTypeMatch");

const std::array<std::pair<OnDemandRule::Action, QString>, 4> kActions { {
    { OnDemandRule::Action::connect, QStringLiteral("connect") },
    { OnDemandRule::Action::disconnect, QStringLiteral("disconnect") },
    { OnDemandRule::Action::evaluateConnection, QStringLiteral("evaluateConnection") },
    { OnDemandRule::Action::ignore, QStringLiteral("ignore") },
} };
} // namespace

QJsonObject OnDemandRule::toJson() const
{
    QString name;
    // All four Action enumerators are in the table, so every action gets exactly one name.
    for (const auto &[value, text] : kActions)
        if (value == action)
            name = text;
    return QJsonObject { { kAction, name }, { kInterfaceTypeMatch, interfaceTypeMatch } };
}

OnDemandRule OnDemandRule::fromJson(const QJsonObject &object)
{
    OnDemandRule rule;
    const auto action = object.value(kAction).toString();
    bool known = false;
    for (const auto &[value, text] : kActions) {
        if (text == action) {
            rule.action = value;
            known = true;
        }
    }
    const auto match = object.value(kInterfaceTypeMatch);
    // The rule is refused if the action text is not in the table, such as "Connect" or a missing
    // key, or if the match is not a number from any (0) to cellular (3), such as 4 or the string
    // "2".
    if (!known || !match.isDouble() || match.toInteger() < any || match.toInteger() > cellular)
        throw PlatformError(HostError::domain, HostError::badRequest, QStringLiteral("malformed on-demand rule"));
    rule.interfaceTypeMatch = int(match.toInteger());
    return rule;
}

} // namespace kx::hostlink
