#pragma once

#include <QString>

class QWidget;

namespace kx {

class AppState;

/// The screens the root view and the tab area host, one factory each, so that each
/// host names a screen in one place. Every screen is made with its standard layout values.
namespace ScreenFactory {

QWidget *loginView(QWidget *parent = nullptr);
QWidget *vpnListView(QWidget *parent = nullptr);
/// The detail of the service `subID`.
QWidget *vpnDetailView(const QString &subID, QWidget *parent = nullptr);
QWidget *noticeListView(QWidget *parent = nullptr);
/// The notice numbered `no`.
QWidget *noticeDetailView(qint64 no, QWidget *parent = nullptr);
QWidget *settingView(QWidget *parent = nullptr);
/// The popup layer's content: draws AppState's root popup and closes it through the state.
QWidget *popupView(AppState &appState, QWidget *parent = nullptr);

/// Registers the screens of the navigation destinations on `view`: a navigation stack
/// that holds `view` builds its pushed screens from them.
void registerNavigationDestinations(QWidget *view);

} // namespace ScreenFactory

} // namespace kx
