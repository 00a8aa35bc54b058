#pragma once

#include "platform/hostlink/VPNStatus.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace kx {

class URLSession;

/// Tells the web-API session when the routes under it changed: a tunnel of this user came up or went
/// down (the VPN status notifications). Lives as long as the session.
class NetworkPathWatch : public QObject {
    Q_OBJECT
public:
    explicit NetworkPathWatch(URLSession &session, QObject *parent = nullptr);

private:
    void statusChanged(const QString &tunnel, VPNStatus status);

    URLSession &m_session;
    /// The last settled status of each tunnel: connected, or down.
    QHash<QString, bool> m_up;
};

} // namespace kx
