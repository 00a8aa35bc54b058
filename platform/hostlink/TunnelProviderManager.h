#pragma once

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/TunnelConnection.h"
#include "platform/hostlink/TunnelProfile.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace kx::hostlink {

class HostClient;

/// The application's handle on one tunnel profile kept by the tunnel host.
/// Edit profile(), then saveToPreferences(); identity is the object, so keep
/// managers in shared pointers and compare those.
class TunnelProviderManager : public QObject {
    Q_OBJECT
public:
    /// A new, unsaved profile.
    explicit TunnelProviderManager(HostClient *client = nullptr);

    /// The calling user's own profiles (root's too), in the order they were
    /// first saved; with `applicationIdentifier`, only those whose provider
    /// belongs to that application (its bundle identifier, or below it).
    /// Damaged profile files are not listed here (the host reports them
    /// under "damaged" in the reply; tunnel.remove deletes them).
    static QCoro::Task<QList<std::shared_ptr<TunnelProviderManager>>> loadAllFromPreferences(
        HostClient *client = nullptr, QString applicationIdentifier = {}, CancelToken token = {});

    /// Reads the saved profile and its connection state again. A manager that
    /// was never saved has nothing to read and stays as it is.
    QCoro::Task<void> loadFromPreferences(CancelToken token = {});
    /// Saves the profile; the first save gives it its identifier.
    QCoro::Task<void> saveToPreferences(CancelToken token = {});
    /// Removes the saved profile (the host stops its tunnel first).
    QCoro::Task<void> removeFromPreferences();
    /// removeFromPreferences() for a process about to end: written at once onto the open link
    /// (HostClient::callAtOnce).
    QCoro::Task<void> removeFromPreferencesAtOnce();

    TunnelProfile &profile() { return m_profile; }
    const TunnelProfile &profile() const { return m_profile; }
    const QString &identifier() const { return m_profile.identifier; }

    TunnelConnection &connection() { return m_connection; }
    const TunnelConnection &connection() const { return m_connection; }

    HostClient &client() const { return *m_client; }

private:
    /// Takes a profile snapshot read from a reply; its connection state only
    /// when no status event newer than the reply has been taken already.
    void apply(const QJsonObject &profile, quint64 sequence);

    QPointer<HostClient> m_client;
    TunnelProfile m_profile;
    TunnelConnection m_connection { *this };
    quint64 m_stateSequence = 0;
};

} // namespace kx::hostlink
