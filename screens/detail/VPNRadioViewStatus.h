#pragma once

#include "vpn/types/VPNType.h"

namespace kx {

/// The detail screen's protocol choice and how each option is drawn. After every change
/// the chosen option is `select` and the other `enable`, or `disable` while the choice is
/// locked (`isEnable` false).
struct VPNRadioViewStatus {
    enum class Status { select, enable, disable };

    VPNType type = VPNType::openVPN;
    Status openVPN = Status::select;
    Status ikev2 = Status::enable;
    bool isEnable = true;

    /// Restores the drawing of both options from `type` and `isEnable`.
    void updateStatus()
    {
        const Status other = isEnable ? Status::enable : Status::disable;
        openVPN = type == VPNType::openVPN ? Status::select : other;
        ikev2 = type == VPNType::ikev2 ? Status::select : other;
    }
    /// Chooses OpenVPN (true) or IKEv2 (false).
    void select(bool isOpenVPN)
    {
        type = isOpenVPN ? VPNType::openVPN : VPNType::ikev2;
        updateStatus();
    }

    friend bool operator==(const VPNRadioViewStatus &a, const VPNRadioViewStatus &b)
    {
        return a.type == b.type && a.openVPN == b.openVPN && a.ikev2 == b.ikev2 && a.isEnable == b.isEnable;
    }
};

} // namespace kx
