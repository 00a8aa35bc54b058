#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

class QSocketNotifier;

namespace kx {

/// Watches the system's links, addresses and routes through rtnetlink and
/// reports the reachability after changes settle (debounced). Changes on the
/// tunnel's own device and on routes the tunnel layer added itself are
/// ignored, or every applied setting would look like a network change.
class NetworkReachability : public QObject {
    Q_OBJECT
public:
    enum Status { notReachable = 0, reachableViaWiFi = 1, reachableViaWWAN = 2 };

    struct Options {
        std::chrono::milliseconds debounce { 1000 };
        /// Routes with this protocol number are the tunnel layer's own.
        int ownRouteProtocol = 75;
    };

    explicit NetworkReachability(QObject *parent = nullptr)
        : NetworkReachability(Options {}, parent)
    { }
    NetworkReachability(Options options, QObject *parent = nullptr);
    ~NetworkReachability() override;

    /// Starts watching; `callback` gets the status after each settled change
    /// (not at start). Returns false when the netlink socket cannot be opened.
    bool startTracking(std::function<void(int status)> callback);
    void stopTracking();
    bool isTracking() const { return m_fd >= 0; }

    /// Changes on this device are not the network's (the tunnel device).
    void ignoreInterface(const QString &name) { m_ignored.insert(name); }

    /// 1 when a link other than loopback and the ignored ones is up with an
    /// IPv4 address, else 0. Never 2: there is no cellular link here.
    int currentStatus() const;

    /// Whether one netlink message (as read from the socket) is a change of
    /// the network rather than of the tunnel; exposed for tests.
    bool isRelevant(const void *message, int length) const;

private:
    void onReadable();

    Options m_options;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_debounce;
    QSet<QString> m_ignored;
    std::function<void(int)> m_callback;
};

} // namespace kx
