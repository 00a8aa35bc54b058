#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kx {

class VPNManager;

/// What the VPN reset of the settings screen needs of the VPN manager.
class VPNResetControl {
public:
    virtual ~VPNResetControl() = default;

    /// The sub-ID of the VPN in use, when there is one.
    virtual std::optional<QString> currentSubID() const = 0;
    /// Stops and removes every VPN of the application; throws the last failure.
    virtual QCoro::Task<void> stopAll() = 0;
    virtual bool isNeedTerminated() const = 0;
    virtual void setIsNeedTerminated(bool on) = 0;
    /// Asks for the extension's removal; the outcome is not awaited.
    virtual void uninstallSystemExtension() = 0;
};

/// The VPN manager as the reset sees it.
class VPNManagerResetControl : public VPNResetControl {
public:
    explicit VPNManagerResetControl(VPNManager &manager)
        : m_manager(manager)
    { }
    std::optional<QString> currentSubID() const override;
    QCoro::Task<void> stopAll() override;
    bool isNeedTerminated() const override;
    void setIsNeedTerminated(bool on) override;
    void uninstallSystemExtension() override;

private:
    VPNManager &m_manager;
};

} // namespace kx
