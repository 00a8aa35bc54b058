#include "shell/MainApp.h"

#include "api/client/URLSession.h"
#include "api/facade/APIManager.h"
#include "api/models/service/ServiceModel.h"
#include "app/bundle/AppBundle.h"
#include "app/bundle/AppConstants.h"
#include "app/keychain/KeyChainRepository.h"
#include "app/manager/AppManager.h"
#include "app/repository/ServiceRepository.h"
#include "app/state/AppState.h"
#include "app/store/StoreOpening.h"
#include "app/usecase/AccountUseCase.h"
#include "app/usecase/VPNDetailUseCase.h"
#include "design/font/FontLoader.h"
#include "platform/async/Detach.h"
#include "platform/keychain/KeychainThreadCheck.h"
#include "platform/keychain/KeychainWorker.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/root/RootView.h"
#include "screens/setting/VPNResetControl.h"
#include "shell/MainWindow.h"
#include "shell/NetworkPathWatch.h"
#include "shell/StatusBarController.h"
#include "tunnel/settings/OpenVPNConfig.h"
#include "vpn/manager/VPNManager.h"

#include <exception>

namespace kx {

MainApp::MainApp(AppManager &manager, APIManager &apiManager, VPNManager &vpnManager, AppState &appState,
    VPNAttemptState &attempts, std::shared_ptr<KeyChainRepository> keychainRepository, URLSession &session,
    QObject *parent)
    : QObject(parent)
    , m_manager(manager)
    , m_apiManager(apiManager)
    , m_vpnManager(vpnManager)
    , m_appState(appState)
    , m_attempts(attempts)
    , m_keychainRepository(std::move(keychainRepository))
    , m_session(session)
    , m_vpnControl(std::make_unique<VPNManagerControl>(vpnManager))
    , m_vpnReset(std::make_unique<VPNManagerResetControl>(vpnManager))
{
    // Calls sent right after a tunnel came up or went down would otherwise wait on connections
    // the new routes lead nowhere.
    new NetworkPathWatch(session, this);
}

MainApp::~MainApp()
{
    delete m_statusBar;
}

QCoro::Task<void> MainApp::initialize()
{
    // Until the keyring's read lands (after the first frame, on its own thread) the facade knows no
    // refresh token.
    keychain::enforceOffGuiThread();
    m_apiManager.initialize(AppConstants::baseURL().valueOr(QString()), std::nullopt, std::nullopt, m_session,
        OSPlatform::macOS, false, m_manager);
    co_return;
}

void MainApp::launch()
{
    QPointer<MainApp> self(this);
    m_window = std::make_unique<MainWindow>(
        [self] { return self && self->m_statusBar && self->m_statusBar->isTrayVisible(); });
    // The splash needs only pictures: everything else waits for its first frame.
    m_root = new RootView(rootContext());
    m_window->setRootView(m_root);
    connect(m_window.get(), &MainWindow::firstFrameShown, this, &MainApp::finishStart);
    m_window->show();
}

void MainApp::finishStart()
{
    // The fonts come before any widget with text (the popup layer, the tray menu), so none of them
    // resolves a fallback font.
    design::FontLoader::loadModuleFont({ design::FontType::pretendardBold, design::FontType::pretendardSemiBold,
        design::FontType::pretendardMedium, design::FontType::pretendardRegular });
    if (m_root)
        m_root->addPopupLayer();
    AppManager *manager = &m_manager;
    m_statusBar
        = new StatusBarController(m_appState, m_window.get(), [manager] { return manager->accountUseCase().logout(); });
    m_window->showAppIcon();
    // The splash's checks and the state's stored values were waiting for the store.
    QPointer<MainApp> self(this);
    StoreOpening::shared().release();
    if (!self)
        return;
    // The keyring is read on its own thread and never waited for here, whatever it does.
    detach(&m_manager, m_manager.loadKeychain(), "keychain load");
    detach(this, startupTask(), "start-up task");
}

RootContext MainApp::rootContext()
{
    VPNManager *vpn = &m_vpnManager;
    AppManager *manager = &m_manager;
    ViewModelShared shared { m_manager, m_appState, m_apiManager, *m_vpnControl, m_keychainRepository, *m_vpnReset,
        m_attempts };
    // The shortcut's disconnect is the detail screen's, over the same objects the screens get; the use
    // case is made on first use. The connect attempt is the application's one.
    auto detail = std::make_shared<std::unique_ptr<VPNDetailUseCase>>();
    auto makeDetail = [shared] {
        return std::make_unique<VPNDetailUseCase>(shared.apiManager, shared.vpnManager, shared.vpnManager,
            shared.keychainRepository, shared.attempts, shared.manager.serviceRepository());
    };
    return RootContext {
        shared,
        m_session,
        [vpn] { vpn->setCurrent(std::nullopt); },
        [manager] { return manager->accountUseCase().logout(); },
        [detail, makeDetail](QString subID) {
            if (!*detail)
                *detail = makeDetail();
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
    // Configured at once, so a tunnel left up by an earlier run shows whatever the keyring does; the token
    // file's key follows when the keyring answers (a keyring that does not answer leaves it out).
    const OpenVPNConfig config({
        .vpnName = QString(),
        .connectInfo = std::nullopt,
        .appName = AppConstants::appName(),
        .bundleID = AppBundle::identifier().value_or(QString()),
        .baseURL = AppConstants::baseURL().valueOr(QString()),
        .cryptionKey = std::nullopt,
        .os = OSPlatform::macOS,
        .isSystemextension = true,
        .isAutoConnect = true,
        .secAutoConnect = 0,
        .isDebugMode = false,
    });
    m_vpnManager.configure({ .ikev2AutoConnect = false, .openVPNConfig = config, .isDebugMode = false });
    detach(this, handInCryptionKey(), "token file key");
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

QCoro::Task<void> MainApp::handInCryptionKey()
{
    QPointer<MainApp> self(this);
    const std::shared_ptr<KeyChainRepository> keychain = m_keychainRepository;
    const auto readKey = [keychain] { return keychain->getCryptionKey(); };
    std::optional<QByteArray> key;
    try {
        key = co_await keychain::KeychainWorker::shared().run(readKey);
    } catch (const std::exception &error) {
        if (self)
            self->m_manager.noteKeychainFailure(error);
        co_return;
    }
    if (self && key)
        self->m_vpnManager.setCryptionKey(*key);
}

} // namespace kx
