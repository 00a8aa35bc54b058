/*
 * Shows the root screen that AppState::rootView() names inside a holder set into the backdrop,
 * replacing it and fixing the window size each time that value changes. It also keeps the popup
 * layer, once added, raised above the screen. It rebuilds an Alt+key window shortcut whenever the
 * saved disconnect key changes. The constructor connects the three state signals and then calls
 * showRoot and rebuildShortcut once, so the first screen and shortcut exist before any signal
 * arrives.
 */
#include "screens/root/RootView.h"

#include "app/state/AppState.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/common/RootBackground.h"
#include "screens/root/ScreenFactory.h"
#include "screens/root/SplashView.h"
#include "screens/root/TabNavigationView.h"

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

namespace kx {

RootView::RootView(RootContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("RootView"));
    ScreenVPNControl *vpn = &m_context.shared.vpnManager;
    // Reads the VPN manager at call time; the result is nullopt while no VPN is current.
    const auto currentSubID = [vpn]() -> std::optional<QString> {
        const std::optional<CurrentVPN> current = vpn->current();
        return current ? current->subID : std::nullopt;
    };
    m_viewModel = new RootViewModel(m_context.shared.appState, m_context.shared.keychainRepository, m_context.logout,
        currentSubID, m_context.disconnect, this);
    // The root screen sits in a holder over the full-window backdrop.
    m_holder = new QWidget;
    // Zero margins and spacing in both layouts let the screen fill the backdrop exactly.
    auto *holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->setSpacing(0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rootBackground(m_holder));

    AppState &state = m_context.shared.appState;
    connect(&state, &AppState::rootViewChanged, this, &RootView::showRoot);
    connect(&state, &AppState::isRootPopupChanged, this, &RootView::followPopup);
    connect(&state, &AppState::disconnectShortcutChanged, this, &RootView::rebuildShortcut);
    showRoot();
    rebuildShortcut();
}

void RootView::addPopupLayer()
{
    // Later calls do nothing, so only one layer is ever created.
    if (m_popup)
        return;
    // The layer takes the state's popup of the moment itself.
    m_popup = ScreenFactory::popupView(m_context.shared.appState, this);
    followPopup();
}

RootView::~RootView() = default;

// Splash and login share 430 × 612; navigation is wider at 630. The last return covers any value
// outside the enum.
QSize RootView::contentSize(RootStatus status)
{
    switch (status) {
    case RootStatus::splash:
    case RootStatus::login:
        return { 430, 612 };
    case RootStatus::navigation:
        return { 630, 612 };
    }
    return { 430, 612 };
}

QWidget *RootView::makeScreen(RootStatus status)
{
    switch (status) {
    // Each splash gets a new view model with its own update repository over the shared session.
    case RootStatus::splash: {
        auto *model = new SplashViewModel(
            m_context.shared, m_context.forgetCurrentVPN, std::make_shared<UpdateRepositoryImpl>(m_context.session));
        return new SplashView(model, logoSize);
    }
    case RootStatus::login:
        return ScreenFactory::loginView(m_context.shared);
    case RootStatus::navigation:
        return new TabNavigationView(m_context.shared);
    }
    // Reached only for a value outside the enum; showRoot then adds nothing to the holder.
    return nullptr;
}

void RootView::showRoot()
{
    const RootStatus status = m_context.shared.appState.rootView();
    // m_hasScreen makes the first call build a screen even though m_shown starts as splash.
    if (m_hasScreen && status == m_shown)
        return;
    m_hasScreen = true;
    m_shown = status;
    if (m_screen) {
        // The old screen is taken out of the layout and hidden, so it neither takes room nor draws
        // until its deferred delete.
        m_holder->layout()->removeWidget(m_screen);
        m_screen->hide();
        // Its models may be inside the call that switched the root: they go after it.
        m_screen->deleteLater();
    }
    m_screen = makeScreen(status);
    if (m_screen)
        m_holder->layout()->addWidget(m_screen);
    setFixedSize(contentSize(status));
    followPopup();
    // Emitted after the size is fixed, so listeners see the new size.
    emit screenChanged(status);
}

void RootView::followPopup()
{
    // The layer shows and hides itself with the state; it only has to stay on top.
    if (m_popup)
        m_popup->raise();
}

void RootView::rebuildShortcut()
{
    // Deleting null is a no-op, so the first call is safe.
    delete m_shortcut;
    m_shortcut = nullptr;
    const std::optional<QChar> key = m_context.shared.appState.disconnectShortcut();
    if (!key)
        return;
    // The saved character is upper-cased to match Qt's key codes: a saved 'd' becomes Alt+D.
    const QKeySequence sequence(QKeyCombination(Qt::AltModifier, Qt::Key(key->toUpper().unicode())));
    m_shortcut = new QShortcut(sequence, this, nullptr, nullptr, Qt::WindowShortcut);
    // The guard turns the shortcut into a no-op once the view model is gone.
    QPointer<RootViewModel> model(m_viewModel);
    connect(m_shortcut, &QShortcut::activated, this, [model] {
        if (model)
            model->disconnectByShortcut();
    });
}

} // namespace kx
