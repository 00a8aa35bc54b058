/*
 * Handles the menu column's clicks and the account refresh. A click on the home page entry only
 * opens the home page URL. A click on any other tab empties the navigation path and history, makes
 * that tab current, and hides the scroll-up control and the side menu.
 */
#include "screens/root/TabbarViewModel.h"

#include "app/bundle/AppConstants.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/utility/Utility.h"
#include "platform/async/Detach.h"

namespace kx {

void TabbarViewModel::select(Tab tab)
{
    if (tab == Tab::homepage) {
        openURL(AppConstants::homepageURL());
        return;
    }
    // Even the current tab goes back to its root.
    AppState &state = appState();
    NavigationStore &navigation = state.navigation();
    navigation.setPath({});
    navigation.setHistory({});
    state.setCurrentTab(tab);
    state.setIsShowScrollUp(false);
    state.setIsShowSideMenu(false);
}

void TabbarViewModel::refreshMemberType()
{
    detach(this, manager().updateMemberType(appState()), "member type");
}

} // namespace kx
