#pragma once

#include "app/state/RootStatus.h"
#include "screens/root/RootViewModel.h"
#include "screens/root/SplashViewModel.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

class QShortcut;

namespace kx {

class URLSession;

/// The long-lived objects the root view and its screens work with.
struct RootContext {
    ViewModelShared shared;
    /// The network session of the update check.
    URLSession &session;
    /// Forgets the VPN in use (the splash's recovery).
    SplashViewModel::ForgetCurrentVPN forgetCurrentVPN;
    RootViewModel::LogoutAction logout;
    RootViewModel::DisconnectAction disconnect;
};

/// The window's one top-level view: the root screen the state names (splash, login or
/// the main screen) over the backdrop image, sized for that screen, the popup layer on
/// top once added, and the in-window disconnect shortcut (Alt + the saved key).
class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int logoSize = 200;

    explicit RootView(RootContext context, QWidget *parent = nullptr);
    ~RootView() override;

    /// The window content size of a root screen.
    static QSize contentSize(RootStatus status);

    RootViewModel *viewModel() const { return m_viewModel; }
    RootStatus shownStatus() const { return m_shown; }
    QWidget *screen() const { return m_screen; }
    /// Puts the popup layer on top (once): the splash does without it, so it can come after the first frame.
    void addPopupLayer();
    /// Null until addPopupLayer().
    QWidget *popupLayer() const { return m_popup; }
    /// The disconnect shortcut; null while no key is saved.
    QShortcut *disconnectShortcut() const { return m_shortcut; }

signals:
    /// The root screen was replaced (the window follows the new size).
    void screenChanged(kx::RootStatus status);

private:
    void showRoot();
    void followPopup();
    void rebuildShortcut();
    QWidget *makeScreen(RootStatus status);

    RootContext m_context;
    RootViewModel *m_viewModel;
    QPointer<QWidget> m_screen;
    RootStatus m_shown = RootStatus::splash;
    bool m_hasScreen = false;
    QWidget *m_popup = nullptr;
    QShortcut *m_shortcut = nullptr;
    QWidget *m_holder = nullptr;
};

} // namespace kx
