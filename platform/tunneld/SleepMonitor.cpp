/*
 * Subscribes to logind's PrepareForSleep signal on the system bus and holds a delay inhibitor
 * lock. Before the machine sleeps, the host tells its tunnels and the lock is then dropped; on
 * wake, the host is told and a fresh lock is taken for the next sleep.
 */
#include "platform/tunneld/SleepMonitor.h"

#include "platform/async/Detach.h"
#include "platform/tunneld/TunnelHost.h"
#include "platform/tunneld/TunneldLog.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDebug>

namespace kx::tunneld {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

SleepMonitor::SleepMonitor(TunnelHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{ }

bool SleepMonitor::start()
{
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCWarning(lcTunneld) << "no system bus: tunnels are not told of sleep and wake";
        return false;
    }
    if (!bus.connect(
            kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)))) {
        qCWarning(lcTunneld) << "logind not reachable: tunnels are not told of sleep and wake";
        return false;
    }
    // Failing to take the lock only logs a warning; sleep notices still arrive, but the machine
    // does not wait for them.
    takeDelayLock();
    return true;
}

void SleepMonitor::takeDelayLock()
{
    QDBusInterface manager(kService, kPath, kInterface, QDBusConnection::systemBus());
    // Inhibit takes what, who, why and mode; in delay mode, logind holds off sleep while the
    // returned descriptor stays open.
    QDBusReply<QDBusUnixFileDescriptor> reply
        = manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep"), QStringLiteral("keldrix-tunneld"),
            QStringLiteral("Tell tunnel providers before sleeping"), QStringLiteral("delay"));
    if (reply.isValid())
        m_lock = reply.value();
    else
        qCWarning(lcTunneld).noquote() << "no sleep delay lock:" << reply.error().message();
}

void SleepMonitor::prepareForSleep(bool sleeping)
{
    // false marks the wake after a sleep; the lock was dropped before sleeping, so it is taken
    // again.
    if (!sleeping) {
        m_host.systemDidWake();
        takeDelayLock();
        return;
    }
    // Releasing the lock once the providers have been told lets the machine sleep.
    detach(
        this, m_host.systemWillSleep(), [this] { m_lock = QDBusUnixFileDescriptor(); }, "sleep notice");
}

} // namespace kx::tunneld
