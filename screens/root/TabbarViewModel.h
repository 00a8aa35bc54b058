#pragma once

#include "app/state/RootStatus.h"
#include "screens/base/ViewModel.h"

namespace kx {

/// The menu column's clicks: a tab entry shows that tab at its root; the home page
/// entry opens the service's home page and changes nothing in the window.
class TabbarViewModel : public ViewModel {
    Q_OBJECT
public:
    using ViewModel::ViewModel;

    void select(Tab tab);
    /// Asks the account kind again (the main screen came into view); the answer sets the
    /// state's member type, and for a VPN member the VPN tab.
    void refreshMemberType();
};

/// The side menu's model: it has nothing of its own, and no screen makes one.
class SideMenuViewModel : public ViewModel {
    Q_OBJECT
public:
    using ViewModel::ViewModel;
};

} // namespace kx
