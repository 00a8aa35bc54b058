#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace kx {

/// One in-process notification: a name, an optional object and a user-info map.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

/// The process's notification centre. Observers are tied to a context object
/// and are dropped with it.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter &shared();

    void post(const QString &name, const QVariant &object = {}, const QVariantMap &userInfo = {});

    /// Calls `handler` for every notification named `name` until `context` is destroyed.
    QMetaObject::Connection observe(
        const QString &name, QObject *context, std::function<void(const Notification &)> handler);

signals:
    void posted(const kx::Notification &notification);
};

} // namespace kx

Q_DECLARE_METATYPE(kx::Notification)
