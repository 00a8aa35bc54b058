#include "screens/root/TabbarViewModel.h"

#include "app/bundle/AppConstants.h"
#include "app/state/AppState.h"
#include "app/utility/Utility.h"

namespace kx {

TabbarViewModel::TabbarViewModel(AppState &appState, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{ }

void TabbarViewModel::select(Tab tab)
{
    if (tab == Tab::homepage) {
        openURL(AppConstants::homepageURL());
        return;
    }
    // Even the current tab goes back to its root.
    NavigationStore &navigation = m_appState.navigation();
    navigation.setPath({});
    navigation.setHistory({});
    m_appState.setCurrentTab(tab);
    m_appState.setIsShowScrollUp(false);
    m_appState.setIsShowSideMenu(false);
}

SideMenuViewModel::SideMenuViewModel(QObject *parent)
    : QObject(parent)
{ }

} // namespace kx
