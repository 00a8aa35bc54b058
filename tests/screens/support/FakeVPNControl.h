#pragma once

// The VPN control as the screens see it, for view-model tests on the virtual clock:
// every connect is held until the test releases it, so presses and switches really overlap.

#include "platform/async/Clock.h"
#include "screens/base/ScreenVPNControl.h"
#include "vpn/types/VPNStopError.h"

#include <QDateTime>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kxtest {

class FakeVPNControl : public kx::ScreenVPNControl {
public:
    /// One connect call, waiting for the test's word. Like the real one (a sleep on the attempt's token),
    /// it resumes at once, inside the caller's stack, when it is released or its token is cancelled.
    struct Hold {
        bool isOpenVPN = false;
        bool up = false;
        bool open = false;
        std::coroutine_handle<> waiter;

        void wake()
        {
            open = true;
            if (const auto handle = std::exchange(waiter, {}))
                handle.resume();
        }
    };
    struct HoldAwaiter {
        std::shared_ptr<Hold> hold;
        bool await_ready() const { return hold->open; }
        void await_suspend(std::coroutine_handle<> handle) { hold->waiter = handle; }
        void await_resume() const { }
    };

    // What the VPN manager would hold.
    std::optional<kx::CurrentVPN> currentVPN;
    kx::VPNStatus status = kx::VPNStatus::disconnected;
    bool needTerminated = false;
    bool launchSysex = true;
    /// The host does not take the stop: a disconnect fails and the VPN stays in use, as the real one does.
    bool stopRefused = false;
    /// The tunnel's answer to `status` (the network-error routine and the attempt's polls);
    /// by default the connect loop's "done" while the tunnel is up and "disconnected" otherwise.
    std::function<std::optional<kx::OpenVPNMessageResponse>()> statusReply;
    bool statusThrows = false;
    /// The address the tunnel reports in its connection details.
    QString publicIP = QStringLiteral("198.51.100.7");
    /// How long the connection has been up when it comes up (its connect date is now minus this).
    kx::Duration upFor = std::chrono::seconds(0);

    int disconnects = 0;
    /// The quit's stops, and the kind it stopped first.
    int quitStops = 0;
    std::optional<kx::VPNType> quitFirst;
    int stopAndRemoves = 0;
    int installs = 0;
    int statusAsks = 0;
    int dateAsks = 0;
    std::vector<std::shared_ptr<Hold>> holds;

    /// A VPN of `subID` that is already up.
    void setUp(kx::VPNType type, const QString &subID, kx::Duration since = std::chrono::seconds(0))
    {
        currentVPN = kx::CurrentVPN { type, subID, date(since) };
        status = kx::VPNStatus::connected;
    }
    /// Connect calls not yet released.
    int waiting() const
    {
        int n = 0;
        for (const auto &hold : holds)
            n += !hold->open;
        return n;
    }
    /// Lets the oldest waiting connect go on: the tunnel comes up, or fails when `up` is false.
    void release(bool up = true)
    {
        for (const auto &hold : holds) {
            if (hold->open)
                continue;
            hold->up = up;
            hold->wake();
            return;
        }
        throw std::logic_error("no connect is waiting");
    }

    QCoro::Task<void> disconnect() override
    {
        ++disconnects;
        // Both passes of the real one, each with its pause.
        co_await kx::Clock::shared().sleep(std::chrono::milliseconds(400));
        if (stopRefused)
            throw kx::VPNStopError(std::make_exception_ptr(std::runtime_error("the tunnel host refused the stop")));
        currentVPN.reset();
        status = kx::VPNStatus::disconnected;
    }
    QCoro::Task<void> stopForQuit(kx::VPNType first) override
    {
        ++quitStops;
        quitFirst = first;
        currentVPN.reset();
        status = kx::VPNStatus::disconnected;
        co_return;
    }
    QCoro::Task<void> load(
        bool isOpenVPN, kx::ConnectModel, QString subID, std::optional<QByteArray>, kx::CancelToken) override
    {
        currentVPN = kx::CurrentVPN { isOpenVPN ? kx::VPNType::openVPN : kx::VPNType::ikev2, subID, std::nullopt };
        co_return;
    }
    QCoro::Task<void> connect(bool isOpenVPN, kx::CancelToken token) override
    {
        auto hold = std::make_shared<Hold>();
        hold->isOpenVPN = isOpenVPN;
        holds.push_back(hold);
        if (auto *source = token.source())
            QObject::connect(source, &kx::CancelSource::cancelled, source, [weak = std::weak_ptr<Hold>(hold)] {
                if (const auto held = weak.lock(); held && !held->open)
                    held->wake();
            });
        // A named awaiter: this compiler destroys a braced temporary inside co_await twice.
        HoldAwaiter awaiter { hold };
        if (!token.isCancelled())
            co_await awaiter;
        hold->open = true;
        token.check();
        if (!hold->up)
            throw std::runtime_error("the tunnel did not come up");
        status = kx::VPNStatus::connected;
        if (currentVPN)
            currentVPN->startDate = date(upFor);
    }
    QCoro::Task<std::optional<kx::OpenVPNMessageResponse>> openVPNMessage(
        kx::OpenVPNMessageRequest request, kx::CancelToken) override
    {
        if (request == kx::OpenVPNMessageRequest::connectInfo) {
            kx::ConnectModel info;
            info.publicIP = publicIP;
            co_return kx::OpenVPNMessageResponse::connectInfo(info);
        }
        if (request != kx::OpenVPNMessageRequest::status)
            co_return std::nullopt;
        ++statusAsks;
        if (statusThrows)
            throw std::runtime_error("the tunnel has gone");
        if (statusReply)
            co_return statusReply();
        if (status == kx::VPNStatus::connected)
            co_return kx::OpenVPNMessageResponse::connecting(kx::OpenVPNConnectState::done, 0);
        co_return kx::OpenVPNMessageResponse::disconnected();
    }
    QCoro::Task<std::optional<kx::VPNStatus>> getStatus(bool) override { co_return status; }
    QCoro::Task<void> stopAndRemove(bool) override
    {
        ++stopAndRemoves;
        currentVPN.reset();
        status = kx::VPNStatus::disconnected;
        co_return;
    }
    bool isNeedTerminated() const override { return needTerminated; }
    void setIsNeedTerminated(bool on) override { needTerminated = on; }
    bool isDebugMode() const override { return false; }

    void installSystemExtension() override { ++installs; }
    bool isLaunchSysex() const override { return launchSysex; }

    std::optional<kx::CurrentVPN> current() const override { return currentVPN; }
    kx::VPNStatus vpnStatus() const override { return status; }
    void setVpnStatus(kx::VPNStatus value) override { status = value; }
    QCoro::Task<std::optional<QDateTime>> getConnectionDate() override
    {
        ++dateAsks;
        co_return currentVPN ? currentVPN->startDate : std::nullopt;
    }

private:
    static QDateTime date(kx::Duration since)
    {
        return QDateTime::currentDateTime().addMSecs(
            -std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }
};

} // namespace kxtest
