/*
 * A process-wide centre that broadcasts each post through one signal; each observer's connection
 * filters by name and is dropped with its context object.
 */
#include "platform/async/NotificationCenter.h"

namespace kx {

NotificationCenter &NotificationCenter::shared()
{
    // A function-local static, built on first use and shared by every caller.
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    emit posted(Notification { name, object, userInfo });
}

QMetaObject::Connection NotificationCenter::observe(
    const QString &name, QObject *context, std::function<void(const Notification &)> handler)
{
    return connect(
        this, &NotificationCenter::posted, context, [name, handler = std::move(handler)](const Notification &n) {
            if (n.name == name)
                handler(n);
        });
}

} // namespace kx
