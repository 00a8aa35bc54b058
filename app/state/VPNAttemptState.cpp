#include "app/state/VPNAttemptState.h"

#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/utility/AppLog.h"
#include "platform/async/Detach.h"
#include "platform/async/Latch.h"
#include "platform/async/NotificationCenter.h"
#include "platform/hostlink/HostClient.h"
#include "vpn/connect/ConnectVPN.h"
#include "vpn/manager/VPNManager.h"
#include "vpn/types/ConnectionNotification.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <utility>

namespace kx {

namespace {

VPNAttemptState *g_installed = nullptr;
VPNAttemptState *g_own = nullptr;

} // namespace

VPNAttemptState &VPNAttemptState::shared()
{
    if (g_installed)
        return *g_installed;
    if (!g_own)
        g_own = new VPNAttemptState(
            VPNManager::shared(), std::make_unique<ConnectVPN>(), AppManager::shared().serviceRepository());
    return *g_own;
}

VPNAttemptState *VPNAttemptState::existing()
{
    return g_installed ? g_installed : g_own;
}

void VPNAttemptState::setShared(VPNAttemptState *state)
{
    g_installed = state;
}

VPNAttemptState::VPNAttemptState(VPNControl &vpnManager, std::unique_ptr<ConnectVPN> vpn,
    std::shared_ptr<ServiceRepository> service, QObject *parent)
    : QObject(parent)
    , m_vpnManager(vpnManager)
    , m_vpn(std::move(vpn))
    , m_service(std::move(service))
{
    connect(m_vpn.get(), &ConnectVPN::runningChanged, this, &VPNAttemptState::runningChanged);
    NotificationCenter::shared().observe(ConnectionNotification::completeVPN, this, [this](const Notification &n) {
        const QString publicIP = ConnectionNotification::publicIP(n);
        if (!ConnectionNotification::isSuccess(n) || publicIP.isEmpty() || !m_record)
            return;
        ServiceModel record = *m_record;
        record.publicIP = publicIP;
        detach(this, saveService(m_service, std::move(record)), "save the connected service");
    });
}

VPNAttemptState::~VPNAttemptState()
{
    if (g_installed == this)
        g_installed = nullptr;
    if (g_own == this)
        g_own = nullptr;
}

void VPNAttemptState::start(VPNType type, QString subID, ServiceModel service, std::optional<QByteArray> cryptionKey)
{
    m_record = service;
    m_vpn->connect(type, std::move(subID), std::move(service), std::move(cryptionKey));
}

bool VPNAttemptState::isRunning() const
{
    return m_vpn->isRunning();
}

void VPNAttemptState::startInEra(
    quint64 era, VPNType type, QString subID, ServiceModel service, std::optional<QByteArray> cryptionKey)
{
    if (era != m_era)
        return;
    start(type, std::move(subID), std::move(service), std::move(cryptionKey));
}

bool VPNAttemptState::abandon()
{
    ++m_era;
    // A cancelled attempt still stopping what it set up ends too: the caller's own stop follows.
    if (!m_vpn->hasUnfinished())
        return false;
    m_record.reset();
    m_vpn->abandon();
    return true;
}

QCoro::Task<bool> VPNAttemptState::endForQuit(Duration bound)
{
    // Read before the attempt ends: a cancelled wait may finish it inside abandon().
    const VPNType first = m_vpn->unfinishedType().value_or(VPNType::openVPN);
    if (!abandon())
        co_return true;
    // The stop runs on its own, so that the wait can give up on it at the bound.
    auto stopped = std::make_shared<Latch>();
    auto woken = std::make_shared<Latch>();
    connect(stopped.get(), &Latch::opened, woken.get(), &Latch::open);
    detach(this, stopForQuit(m_vpnManager, first, stopped), "quit: the VPN's stop");
    const CancelToken stopWaiting = CancelToken::make();
    detach(this, openAfter(woken, bound, stopWaiting), "quit: its bound");
    co_await woken->wait();
    stopWaiting.cancel();
    co_return stopped->isOpen();
}

bool VPNAttemptState::finishQuit(Duration bound)
{
    // Turns of the event loop that only the quit's own end stops, unlike a nested loop, which any exit
    // of the application would end before the outcome is there. endForQuit() ends by its bound.
    auto outcome = std::make_shared<std::optional<bool>>();
    auto end = keepOutcome(endForQuit(bound), outcome);
    while (!outcome->has_value())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const bool ended = **outcome;
    // What the stops wrote goes to the kernel before the process ends, read or not: a host stopped
    // meanwhile finds it in its socket when it resumes.
    hostlink::HostClient::shared().flush(std::chrono::seconds(1));
    return ended;
}

void VPNAttemptState::requestQuit()
{
    // Once per run: a later request (SIGTERM again, "종료" chosen twice) would end the quit's wait instead.
    static bool requested = false;
    if (std::exchange(requested, true))
        return;
    QCoreApplication::exit(0);
}

QCoro::Task<void> VPNAttemptState::keepOutcome(QCoro::Task<bool> end, std::shared_ptr<std::optional<bool>> outcome)
{
    try {
        *outcome = co_await std::move(end);
    } catch (const std::exception &error) {
        qCWarning(lcAppState) << "quit: its wait failed:" << error.what();
        *outcome = false;
    }
}

QCoro::Task<void> VPNAttemptState::stopForQuit(VPNControl &vpnManager, VPNType first, std::shared_ptr<Latch> stopped)
{
    try {
        co_await vpnManager.stopForQuit(first);
    } catch (const std::exception &error) {
        qCWarning(lcAppState) << "quit: stopping the VPN failed:" << error.what();
    }
    stopped->open();
}

QCoro::Task<void> VPNAttemptState::openAfter(std::shared_ptr<Latch> latch, Duration after, CancelToken token)
{
    try {
        co_await Clock::shared().sleep(after, token);
    } catch (const CancellationError &) {
        co_return;
    }
    latch->open();
}

QCoro::Task<void> VPNAttemptState::saveService(std::shared_ptr<ServiceRepository> repository, ServiceModel record)
{
    try {
        co_await repository->setService(std::move(record));
    } catch (const std::exception &error) {
        // The next reload of the record corrects it.
        qCWarning(lcAppState) << "VPN attempt: saving the connected service failed:" << error.what();
    }
}

} // namespace kx
