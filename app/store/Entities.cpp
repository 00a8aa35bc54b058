/*
 * Builds each entity's description once, on first call, as a function-local static and returns a
 * reference to it. Each Service, Setting and User constructor passes that reference to
 * ManagedObject, which keeps a pointer to it and fills every listed attribute with its type's
 * default. userInfoModel gathers the three descriptions' addresses into one static list.
 */
#include "app/store/Entities.h"

namespace kx {

const EntityDescription &Service::description()
{
    // A new object's starting values come from this list: text attributes start absent, int32 ones
    // at 0 and boolean ones at false. A fresh Service therefore reads no() as 0 and endDate() as
    // nullopt.
    static const EntityDescription entity { QStringLiteral("Service"),
        {
            { QStringLiteral("connectType"), AttributeType::text },
            { QStringLiteral("endDate"), AttributeType::text },
            { QStringLiteral("no"), AttributeType::int32 },
            { QStringLiteral("payType"), AttributeType::text },
            { QStringLiteral("publicIP"), AttributeType::text },
            { QStringLiteral("serviceEndedYn"), AttributeType::text },
            { QStringLiteral("serviceType"), AttributeType::text },
            { QStringLiteral("subID"), AttributeType::text },
        } };
    return entity;
}

const EntityDescription &Setting::description()
{
    static const EntityDescription entity { QStringLiteral("Setting"),
        {
            { QStringLiteral("autoLogin"), AttributeType::boolean },
            { QStringLiteral("saveID"), AttributeType::boolean },
            { QStringLiteral("shortcutConnect"), AttributeType::text },
            { QStringLiteral("shortcutDisconnect"), AttributeType::text },
        } };
    return entity;
}

const EntityDescription &User::description()
{
    static const EntityDescription entity { QStringLiteral("User"),
        {
            { QStringLiteral("id"), AttributeType::text },
            { QStringLiteral("memberType"), AttributeType::text },
        } };
    return entity;
}

Service::Service()
    : ManagedObject(description())
{ }

Setting::Setting()
    : ManagedObject(description())
{ }

User::User()
    : ManagedObject(description())
{ }

const std::vector<const EntityDescription *> &userInfoModel()
{
    static const std::vector<const EntityDescription *> model { &Service::description(), &Setting::description(),
        &User::description() };
    return model;
}

} // namespace kx
