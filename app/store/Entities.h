/*
 * Gives each entity typed getters and setters over ManagedObject's value map, keyed by the
 * attribute names its description in Entities.cpp lists. Text attributes read as an optional
 * string, absent while unset or cleared. int32 and boolean attributes read through toInt and
 * toBool, so they start at 0 and false. Setters change only the object's own values, and the store
 * writes them with its next save.
 */
#pragma once

#include "app/store/ManagedObject.h"

#include <optional>

namespace kx {

/// The VPN service in use.
class Service : public ManagedObject {
public:
    Service();
    static const EntityDescription &description();

    std::optional<QString> connectType() const { return text(QStringLiteral("connectType")); }
    // Passing nullopt stores an invalid QVariant, which connectType() then reads back as nullopt;
    // this is how a text attribute is cleared.
    void setConnectType(const std::optional<QString> &v) { setText(QStringLiteral("connectType"), v); }
    std::optional<QString> endDate() const { return text(QStringLiteral("endDate")); }
    void setEndDate(const std::optional<QString> &v) { setText(QStringLiteral("endDate"), v); }
    // The key string must match the description exactly: a misspelt key reads an invalid QVariant,
    // which toInt turns into 0, and a setter using it would add a key the description lacks.
    qint32 no() const { return value(QStringLiteral("no")).toInt(); }
    void setNo(qint32 v) { setValue(QStringLiteral("no"), v); }
    std::optional<QString> payType() const { return text(QStringLiteral("payType")); }
    void setPayType(const std::optional<QString> &v) { setText(QStringLiteral("payType"), v); }
    std::optional<QString> publicIP() const { return text(QStringLiteral("publicIP")); }
    void setPublicIP(const std::optional<QString> &v) { setText(QStringLiteral("publicIP"), v); }
    std::optional<QString> serviceEndedYn() const { return text(QStringLiteral("serviceEndedYn")); }
    void setServiceEndedYn(const std::optional<QString> &v) { setText(QStringLiteral("serviceEndedYn"), v); }
    std::optional<QString> serviceType() const { return text(QStringLiteral("serviceType")); }
    void setServiceType(const std::optional<QString> &v) { setText(QStringLiteral("serviceType"), v); }
    std::optional<QString> subID() const { return text(QStringLiteral("subID")); }
    void setSubID(const std::optional<QString> &v) { setText(QStringLiteral("subID"), v); }
};

/// The user's options.
class Setting : public ManagedObject {
public:
    Setting();
    static const EntityDescription &description();

    // autoLogin and saveID hold plain bools with no absent state, so a never-written Setting
    // reports false for both.
    bool autoLogin() const { return value(QStringLiteral("autoLogin")).toBool(); }
    void setAutoLogin(bool v) { setValue(QStringLiteral("autoLogin"), v); }
    bool saveID() const { return value(QStringLiteral("saveID")).toBool(); }
    void setSaveID(bool v) { setValue(QStringLiteral("saveID"), v); }
    std::optional<QString> shortcutConnect() const { return text(QStringLiteral("shortcutConnect")); }
    void setShortcutConnect(const std::optional<QString> &v) { setText(QStringLiteral("shortcutConnect"), v); }
    std::optional<QString> shortcutDisconnect() const { return text(QStringLiteral("shortcutDisconnect")); }
    void setShortcutDisconnect(const std::optional<QString> &v) { setText(QStringLiteral("shortcutDisconnect"), v); }
};

/// The logged-in user.
class User : public ManagedObject {
public:
    User();
    static const EntityDescription &description();

    // id is a text attribute like the others, so a User that was never given one returns nullopt
    // here.
    std::optional<QString> id() const { return text(QStringLiteral("id")); }
    void setId(const std::optional<QString> &v) { setText(QStringLiteral("id"), v); }
    std::optional<QString> memberType() const { return text(QStringLiteral("memberType")); }
    void setMemberType(const std::optional<QString> &v) { setText(QStringLiteral("memberType"), v); }
};

/// The data model "UserInfo": every entity, in the order of its tables.
const std::vector<const EntityDescription *> &userInfoModel();

} // namespace kx
