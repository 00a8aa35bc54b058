/*
 * Builds each screen widget over the shared dependencies, gives it an objectName after its kind,
 * and gives it a parent when one is passed. Each factory makes a new view model and hands it
 * straight to the view's constructor. registerNavigationDestinations adds one builder for
 * Navigation values to a view's destinations, so a navigation stack holding that view turns each
 * pushed value into a screen by sending its case to the matching factory. popupView is the one
 * exception: it passes its parent to the PopupView constructor and neither names the widget nor
 * goes through adopt.
 */
#include "screens/root/ScreenFactory.h"

#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/state/Navigation.h"
#include "app/usecase/VPNDetailUseCase.h"
#include "design/layout/NavigationDestinations.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/detail/VPNDetailView.h"
#include "screens/detail/VPNDetailViewModel.h"
#include "screens/login/LoginView.h"
#include "screens/login/LoginViewModel.h"
#include "screens/notice/NoticeDetailView.h"
#include "screens/notice/NoticeDetailViewModel.h"
#include "screens/notice/NoticeListView.h"
#include "screens/notice/NoticeListViewModel.h"
#include "screens/popup/PopupView.h"
#include "screens/setting/SettingView.h"
#include "screens/setting/SettingViewModel.h"
#include "screens/vpnlist/VPNListView.h"
#include "screens/vpnlist/VPNListViewModel.h"

namespace kx::ScreenFactory {

namespace {

/// Names a screen after its kind, whichever widget implements it.
QWidget *named(QWidget *screen, const char *name)
{
    // Latin-1 is enough here, because every kind name passed in is a plain ASCII literal.
    screen->setObjectName(QString::fromLatin1(name));
    return screen;
}

// With a null parent the widget comes back with no owner, and the caller must give it one, for
// example through a layout or a navigation stack.
QWidget *adopt(QWidget *screen, QWidget *parent)
{
    if (parent)
        screen->setParent(parent);
    return screen;
}

} // namespace

QWidget *loginView(const ViewModelShared &shared, QWidget *parent)
{
    return adopt(named(new LoginView(new LoginViewModel(shared)), "LoginView"), parent);
}

QWidget *vpnListView(const ViewModelShared &shared, QWidget *parent)
{
    // The list, notice list and notice detail views also receive the navigation store from
    // shared.appState; the login and setting views do not.
    auto *screen = new VPNListView(new VPNListViewModel(shared), shared.appState.navigation());
    return adopt(named(screen, "VPNListView"), parent);
}

QWidget *vpnDetailView(const QString &subID, const ViewModelShared &shared, QWidget *parent)
{
    // The detail's VPN actions run on the same VPN control and web API as its model; its connect attempt is
    // the application's one.
    auto usecase = std::make_unique<VPNDetailUseCase>(shared.apiManager, shared.vpnManager, shared.vpnManager,
        shared.keychainRepository, shared.attempts, shared.manager.serviceRepository());
    // The detail view gets the whole AppState, not only its navigation store.
    auto *screen = new VPNDetailView(new VPNDetailViewModel(subID, shared, std::move(usecase)), shared.appState);
    return adopt(named(screen, "VPNDetailView"), parent);
}

QWidget *noticeListView(const ViewModelShared &shared, QWidget *parent)
{
    auto *screen = new NoticeListView(new NoticeListViewModel(shared), shared.appState.navigation());
    return adopt(named(screen, "NoticeListView"), parent);
}

QWidget *noticeDetailView(qint64 no, const ViewModelShared &shared, QWidget *parent)
{
    auto *screen = new NoticeDetailView(new NoticeDetailViewModel(no, shared), shared.appState.navigation());
    return adopt(named(screen, "NoticeDetailView"), parent);
}

QWidget *settingView(const ViewModelShared &shared, QWidget *parent)
{
    // The setting model also takes the VPN reset from shared and an autostart entry for this
    // application.
    auto *model = new SettingViewModel(shared, shared.vpnReset, AutostartEntry::forApplication());
    return adopt(named(new SettingView(model), "SettingView"), parent);
}

QWidget *popupView(AppState &appState, QWidget *parent)
{
    // These layout numbers are passed as they stand, and the parent goes to the constructor rather
    // than through adopt.
    return new PopupView(appState, parent, 300, { 40, 40 }, 10);
}

void registerNavigationDestinations(QWidget *view, const ViewModelShared &shared)
{
    design::NavigationDestinations *destinations = design::NavigationDestinations::of(view);
    // shared is captured by value because the builder is stored in the destinations and runs long
    // after this call has returned.
    destinations->add(QMetaType::fromType<Navigation>(), [shared](const QVariant &value) -> QWidget * {
        // A QVariant of any other type gets no screen.
        if (value.metaType() != QMetaType::fromType<Navigation>())
            return nullptr;
        // The type check above is what makes this cast valid, and the reference lives only as long
        // as value does within this call.
        const Navigation &destination = *static_cast<const Navigation *>(value.constData());
        // Each case calls its factory without a parent, so the stack that asked must take the
        // widget; a ServiceDetail with subID "a" becomes vpnDetailView("a", shared).
        return destination.visit([&shared](const Navigation::ServiceList &) { return vpnListView(shared); },
            [&shared](const Navigation::ServiceDetail &detail) { return vpnDetailView(detail.subID, shared); },
            [&shared](const Navigation::NoticeList &) { return noticeListView(shared); },
            [&shared](const Navigation::NoticeDetail &notice) { return noticeDetailView(notice.no, shared); },
            [&shared](const Navigation::Setting &) { return settingView(shared); });
    });
}

} // namespace kx::ScreenFactory
