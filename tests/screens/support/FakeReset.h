#pragma once

// The VPN manager as the settings screen's reset sees it, for view-model tests on the virtual clock.

#include "platform/async/Clock.h"
#include "screens/setting/VPNResetControl.h"

#include <stdexcept>

namespace kxtest {

class FakeReset : public kx::VPNResetControl {
public:
    std::optional<QString> subID;
    bool needTerminated = false;
    bool stopFails = false;
    int stops = 0;
    int uninstalls = 0;

    std::optional<QString> currentSubID() const override { return subID; }
    QCoro::Task<void> stopAll() override
    {
        ++stops;
        // The real passes wait between their steps.
        co_await kx::Clock::shared().sleep(std::chrono::milliseconds(1400));
        if (stopFails)
            throw std::runtime_error("the tunnel host refused the stop");
        subID.reset();
    }
    bool isNeedTerminated() const override { return needTerminated; }
    void setIsNeedTerminated(bool on) override { needTerminated = on; }
    void uninstallSystemExtension() override { ++uninstalls; }
};

} // namespace kxtest
