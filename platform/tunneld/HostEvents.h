#pragma once

#include <QJsonObject>
#include <QString>
#include <sys/types.h>

namespace kx::tunneld {

/// The host's status subscription, shared by every module.
class HostEvents {
public:
    virtual ~HostEvents() = default;
    /// Pushes an event to every subscribed connection of user `owner` and of
    /// root, unless it reports what the last one of the same event, owner and
    /// profile (the body's "identifier") did.
    virtual void publish(const QString &event, const QJsonObject &body, uid_t owner) = 0;
};

} // namespace kx::tunneld
