#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace kx::tunneld {

class TunnelHost;

/// Follows the machine's sleep and wake through systemd-logind: holds a
/// sleep delay lock so the host can tell its providers before the machine
/// sleeps, and tells them again when it wakes.
class SleepMonitor : public QObject {
    Q_OBJECT
public:
    SleepMonitor(TunnelHost &host, QObject *parent = nullptr);

    /// Connects to logind on the system bus; false (with a warning) when there is none.
    bool start();

private slots:
    void prepareForSleep(bool sleeping);

private:
    void takeDelayLock();

    TunnelHost &m_host;
    QDBusUnixFileDescriptor m_lock;
};

} // namespace kx::tunneld
