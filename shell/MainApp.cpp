#include "shell/MainApp.h"

#include "api/facade/APIManager.h"
#include "app/bundle/AppBundle.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepository.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/state/AppState.h"
#include "app/usecase/AccountUseCase.h"
#include "app/usecase/VPNDetailUseCase.h"
#include "design/font/FontLoader.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/root/RootView.h"
#include "shell/MainWindow.h"
#include "shell/StatusBarController.h"
#include "tunnel/settings/OpenVPNConfig.h"
#include "vpn/manager/VPNManager.h"

#include <exception>

namespace kx {

MainApp::MainApp(AppManager &manager, APIManager &apiManager, VPNManager &vpnManager, AppState &appState,
    std::shared_ptr<KeyChainRepository> keychainRepository, URLSession &session, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_apiManager(apiManager)
    , m_vpnManager(vpnManager)
    , m_appState(appState)
    , m_keychainRepository(std::move(keychainRepository))
    , m_session(session)
{ }

MainApp::~MainApp()
{
    delete m_statusBar;
}

QCoro::Task<void> MainApp::initialize()
{
    QPointer<MainApp> self(this);
    // The keychain is read off the event loop.
    const std::optional<QString> refreshToken = co_await m_manager.loadRefreshToken();
    if (!self)
        co_return;
    m_apiManager.initialize(
        AppConstants::baseURL(), std::nullopt, refreshToken, m_session, OSPlatform::macOS, false, m_manager);
    design::FontLoader::loadModuleFont({ design::FontType::pretendardBold, design::FontType::pretendardSemiBold,
        design::FontType::pretendardMedium, design::FontType::pretendardRegular });
}

void MainApp::launch()
{
    QPointer<MainApp> self(this);
    m_window = std::make_unique<MainWindow>(
        [self] { return self && self->m_statusBar && self->m_statusBar->isTrayVisible(); });
    AppManager *manager = &m_manager;
    m_statusBar
        = new StatusBarController(m_appState, m_window.get(), [manager] { return manager->accountUseCase().logout(); });
    m_window->setRootView(new RootView(rootContext()));
    m_window->show();
}

RootContext MainApp::rootContext()
{
    VPNManager *vpn = &m_vpnManager;
    AppManager *manager = &m_manager;
    // The shortcut's disconnect is the detail screen's: the use case is made on first use.
    auto detail = std::make_shared<std::unique_ptr<VPNDetailUseCase>>();
    return RootContext {
        ViewModelShared { m_manager, m_appState, m_apiManager, ScreenVPNControl::shared(), m_keychainRepository },
        m_session,
        [vpn] { vpn->setCurrent(std::nullopt); },
        [manager] { return manager->accountUseCase().logout(); },
        [detail](QString subID) {
            if (!*detail)
                *detail = std::make_unique<VPNDetailUseCase>();
            return (*detail)->disconnect(std::move(subID));
        },
    };
}

void MainApp::showWindow()
{
    if (m_statusBar)
        m_statusBar->showMainWindow();
}

QCoro::Task<void> MainApp::startupTask()
{
    QPointer<MainApp> self(this);
    const OpenVPNConfig config(QString(), std::nullopt, AppConstants::appName(),
        AppBundle::identifier().value_or(QString()), AppConstants::baseURL(), m_keychainRepository->getCryptionKey(),
        OSPlatform::macOS, true, true, 0, false);
    m_vpnManager.configure(false, config, false);
    // What the VPN control knew before its own refresh runs.
    const std::optional<CurrentVPN> current = m_vpnManager.current();
    if (!current || !current->subID || current->subID->isEmpty())
        co_return;

    std::optional<ServiceModel> service;
    try {
        service = co_await m_manager.serviceRepository()->getService();
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || !service || service->subID != *current->subID)
        co_return;
    if (service->serviceType == VPNServiceType::dynamicVPN)
        m_vpnManager.setIsNeedTerminated(true);
}

} // namespace kx
