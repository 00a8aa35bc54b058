#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class QShortcut;

namespace kx {

class AppState;
class DotIndicator;
class NavigationTitleView;
class VPNDetailContentView;
class VPNDetailViewModel;

namespace design {
class BoxDropdownList;
}

/// The screen of one VPN service: the title bar over the service's card, the protocol list
/// laid over the card at the protocol box while it is open, the loading cover while the
/// record loads, and the in-window connect shortcut (Alt and the key chosen in the settings,
/// following the setting while the screen is up). Owns its view model.
///
/// Shown, it asks the model to sync its status and reload; hidden, it stops the connect timer.
class VPNDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    static constexpr int top = 62;
    static constexpr int horizontal = 30;
    static constexpr int bottom = 30;
    static constexpr int dropdownWidth = 120;
    static constexpr double dropdownHeight = 84;
    static constexpr int dropdownSpacing = -124;
    static constexpr int indicatorPadding = 16;
    /// The protocol list's rows, by index.
    static QStringList protocolList();

    /// Takes `viewModel` over (it becomes a child of the screen).
    VPNDetailView(VPNDetailViewModel *viewModel, AppState &appState, QWidget *parent = nullptr);
    ~VPNDetailView() override;

    VPNDetailViewModel &viewModel() const { return *m_viewModel; }
    NavigationTitleView *titleView() const { return m_title; }
    VPNDetailContentView *contentView() const { return m_content; }
    /// The open protocol list; null while it is closed.
    design::BoxDropdownList *protocolListView() const { return m_list; }
    QWidget *loadingCover() const { return m_cover; }
    /// The connect shortcut; null while the settings name no key.
    QShortcut *connectShortcut() const { return m_shortcut; }
    /// The reload shortcut (F5 or Ctrl+R).
    QShortcut *reloadShortcut() const { return m_reload; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build();
    void refresh();
    void placeList();
    void rebuildShortcut();
    void connectByShortcut();

    VPNDetailViewModel *m_viewModel;
    QPointer<AppState> m_appState;
    QString m_subID;
    NavigationTitleView *m_title = nullptr;
    QWidget *m_stack = nullptr;
    VPNDetailContentView *m_content = nullptr;
    design::BoxDropdownList *m_list = nullptr;
    QWidget *m_cover = nullptr;
    DotIndicator *m_indicator = nullptr;
    QShortcut *m_shortcut = nullptr;
    QShortcut *m_reload = nullptr;
    QImage m_background;
};

} // namespace kx
