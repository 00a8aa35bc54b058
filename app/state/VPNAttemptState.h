#pragma once

#include "api/models/service/ServiceModel.h"
#include "platform/async/Clock.h"
#include "vpn/types/VPNType.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace kx {

class ConnectVPN;
class Latch;
class ServiceRepository;
class VPNControl;

/// The application's one connect attempt, shared by every screen. Screens start it and watch it, but it
/// runs here, so it outlives the screen that started it: a screen that closes leaves it running, and the
/// next detail screen sees it. A new start replaces the attempt before it, and "Connect_VPN_Cancel" still
/// reaches it. When an attempt comes up with an address, the service's record is stored with that
/// address (the start-up check of ended dynamic services reads it), whether a screen is there or not.
///
/// Logout and quit end the attempt without a word (no failure popup), then stop the VPN.
class VPNAttemptState : public QObject {
    Q_OBJECT
public:
    /// The one in use: set by setShared, or else the application's own, made on first use.
    static VPNAttemptState &shared();
    /// The one in use when there is one: with none made yet, no attempt can be running.
    static VPNAttemptState *existing();
    /// Puts `state` in use (tests); the caller keeps ownership. nullptr goes back to the application's own.
    static void setShared(VPNAttemptState *state);

    VPNAttemptState(VPNControl &vpnManager, std::unique_ptr<ConnectVPN> vpn, std::shared_ptr<ServiceRepository> service,
        QObject *parent = nullptr);
    ~VPNAttemptState() override;
    VPNAttemptState(const VPNAttemptState &) = delete;
    VPNAttemptState &operator=(const VPNAttemptState &) = delete;

    /// Starts an attempt for `service`, replacing a running one; returns at once.
    void start(VPNType type, QString subID, ServiceModel service, std::optional<QByteArray> cryptionKey);
    bool isRunning() const;
    /// Ends a running attempt without a word, and any start still being prepared (a connect making its
    /// key, a switch stopping the other VPN) starts nothing; true when an attempt was running (or a
    /// cancelled one was still stopping).
    bool abandon();
    /// Counts abandon(): a start prepared across a change of era is dropped.
    quint64 era() const { return m_era; }
    /// start(), unless abandon() ran since `era` was read.
    void startInEra(
        quint64 era, VPNType type, QString subID, ServiceModel service, std::optional<QByteArray> cryptionKey);
    /// How long quit waits for the attempt's end and its stop: a host that does not answer holds each
    /// request for its whole deadline.
    static constexpr Duration quitWait = std::chrono::seconds(5);
    /// Quit: ends a running attempt without a word and stops the VPN it may have started (the stops of
    /// both kinds written to the host at once, the attempt's kind first), waiting at most `bound` (on the
    /// shared clock). False when that was still under way at the bound: the caller ends the process
    /// without the destructors that work could run into. Without an attempt nothing is stopped: a tunnel
    /// that is up stays up.
    QCoro::Task<bool> endForQuit(Duration bound = quitWait);
    /// The quit once the event loop has ended: endForQuit() waited for, then what its stops wrote handed to
    /// the tunnel host's socket. False when the stop was still under way at the bound.
    bool finishQuit(Duration bound = quitWait);
    /// The one way the application is asked to end: SIGTERM, Ctrl-C, the tray's "종료" and the closed window
    /// all come here. The first request ends the event loop; every later one is ignored.
    static void requestQuit();

    ConnectVPN &vpn() const { return *m_vpn; }

signals:
    /// An attempt started or ended.
    void runningChanged();

private:
    static QCoro::Task<void> saveService(std::shared_ptr<ServiceRepository> repository, ServiceModel record);
    static QCoro::Task<void> stopForQuit(VPNControl &vpnManager, VPNType first, std::shared_ptr<Latch> stopped);
    /// Puts `end`'s outcome in `outcome`; a failure counts as not ended.
    static QCoro::Task<void> keepOutcome(QCoro::Task<bool> end, std::shared_ptr<std::optional<bool>> outcome);
    static QCoro::Task<void> openAfter(std::shared_ptr<Latch> latch, Duration after, CancelToken token);

    VPNControl &m_vpnManager;
    std::unique_ptr<ConnectVPN> m_vpn;
    std::shared_ptr<ServiceRepository> m_service;
    /// The service of the attempt started last.
    std::optional<ServiceModel> m_record;
    quint64 m_era = 0;
};

} // namespace kx
