#pragma once

#include "platform/hostlink/HostClient.h"
#include "platform/hostlink/TunnelProviderManager.h"
#include "tunnel/service/ProfileInfo.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

namespace kx {

/// The application's store of packet-tunnel profiles: the managers of this
/// application's profiles kept by the tunnel host, and every preferences
/// operation on them. Failures are the host's PlatformError, passed on unchanged.
class AccessProfile : public QObject {
    Q_OBJECT
public:
    using Manager = std::shared_ptr<hostlink::TunnelProviderManager>;

    /// An empty list; a background load of all profiles fills it (its failure is ignored).
    explicit AccessProfile(hostlink::HostClient *client = nullptr, QObject *parent = nullptr);

    /// Replaces the kept list with every profile of this application and returns it.
    QCoro::Task<QList<Manager>> loadAll(CancelToken token = {});
    /// The kept list, without asking the host.
    QList<Manager> getManagers() const { return m_managers; }
    /// Reloads one manager. False when the host no longer has the profile: it is dropped from the kept list.
    QCoro::Task<bool> load(Manager manager, CancelToken token = {});
    /// Writes the profile described by `info` into `manager` and saves it.
    QCoro::Task<void> add(Manager manager, ProfileInfo info, CancelToken token = {});
    /// Reloads the manager, switches on-demand off and saves it. False when the host no longer has the
    /// profile (dropped as by load()): there is nothing to switch off.
    QCoro::Task<bool> disable(Manager manager);
    /// disable() for every kept manager; raises the most recent failure at the end.
    QCoro::Task<void> disableAll();
    /// Removes the profile and drops the manager from the kept list; a profile the host no longer has is
    /// removed already.
    QCoro::Task<void> remove(Manager manager);
    /// Removes every kept profile; raises the most recent failure at the end.
    QCoro::Task<void> removeAll();

    hostlink::HostClient *client() const { return m_client; }

    /// The host's answer to a load, stop or removal that names a profile it no longer has (another client
    /// removed it, or a stop of ours got there first): that profile is stopped and removed. From a save the
    /// same code means something else.
    static bool isGone(const PlatformError &error);

private:
    QCoro::Task<void> initialLoad();

    QPointer<hostlink::HostClient> m_client;
    QList<Manager> m_managers;
};

} // namespace kx
