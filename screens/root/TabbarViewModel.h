#pragma once

#include "app/state/RootStatus.h"

#include <QObject>

namespace kx {

class AppState;

/// The menu column's clicks: a tab entry shows that tab at its root; the home page
/// entry opens the service's home page and changes nothing in the window.
class TabbarViewModel : public QObject {
    Q_OBJECT
public:
    explicit TabbarViewModel(AppState &appState, QObject *parent = nullptr);

    void select(Tab tab);

private:
    AppState &m_appState;
};

/// The side menu's model: it has nothing of its own, and no screen makes one.
class SideMenuViewModel : public QObject {
    Q_OBJECT
public:
    explicit SideMenuViewModel(QObject *parent = nullptr);
};

} // namespace kx
