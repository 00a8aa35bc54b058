#pragma once

#include "screens/base/ViewModel.h"

#include <QPointer>
#include <QWidget>

namespace kx {

namespace design {
class NavigationPath;
class NavigationRootLayout;
} // namespace design

class AppState;
class NavigationStore;
class TabBarView;

/// The main screen: the menu column beside a navigation stack whose root follows the
/// current tab (and, on the VPN tab, the kind of account) and whose pushed screens come
/// from the shared navigation destinations. The stack shows the path of the state's
/// navigation store, and a screen the stack pops leaves the store's path too.
class TabNavigationView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 430;
    static constexpr int contentHeight = 612;

    /// The menu column's model and the screens' models are made over `shared`.
    explicit TabNavigationView(const ViewModelShared &shared, QWidget *parent = nullptr);
    ~TabNavigationView() override;

    TabBarView *tabBar() const { return m_tabBar; }
    design::NavigationRootLayout *navigationLayout() const { return m_layout; }
    /// The root screen now shown for the current tab; null while there is none.
    QWidget *rootContent() const { return m_rootContent; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void bindStore();
    void storeToPath();
    void pathToStore();
    void rebuildRootContent();

    ViewModelShared m_shared;
    QPointer<AppState> m_appState;
    QPointer<NavigationStore> m_store;
    QMetaObject::Connection m_storeConnection;
    design::NavigationPath *m_path = nullptr;
    TabBarView *m_tabBar = nullptr;
    design::NavigationRootLayout *m_layout = nullptr;
    QWidget *m_rootHolder = nullptr;
    QPointer<QWidget> m_rootContent;
    /// What the root screen was made for: the tab, and on the VPN tab the account.
    QString m_rootKey;
};

} // namespace kx
