#pragma once

#include "screens/base/ViewModel.h"

#include <QString>

class QWidget;

namespace kx {

/// The screens the root view and the tab area host, one factory each, so that each
/// host names a screen in one place. Every screen is made with its standard layout values
/// and its view model over `shared`; each is named after its kind (objectName).
namespace ScreenFactory {

QWidget *loginView(const ViewModelShared &shared, QWidget *parent = nullptr);
QWidget *vpnListView(const ViewModelShared &shared, QWidget *parent = nullptr);
/// The detail of the service `subID`.
QWidget *vpnDetailView(const QString &subID, const ViewModelShared &shared, QWidget *parent = nullptr);
QWidget *noticeListView(const ViewModelShared &shared, QWidget *parent = nullptr);
/// The notice numbered `no`.
QWidget *noticeDetailView(qint64 no, const ViewModelShared &shared, QWidget *parent = nullptr);
QWidget *settingView(const ViewModelShared &shared, QWidget *parent = nullptr);
/// The popup layer's content: draws AppState's root popup and closes it through the state.
QWidget *popupView(AppState &appState, QWidget *parent = nullptr);

/// Registers the screens of the navigation destinations on `view`: a navigation stack
/// that holds `view` builds its pushed screens from them.
void registerNavigationDestinations(QWidget *view, const ViewModelShared &shared);

} // namespace ScreenFactory

} // namespace kx
