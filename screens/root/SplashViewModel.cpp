#include "screens/root/SplashViewModel.h"

#include "app/keychain/KeyChainRepository.h"
#include "app/keychain/KeyringTrouble.h"
#include "app/manager/AppManager.h"
#include "app/state/AppState.h"
#include "app/store/StoreOpening.h"
#include "app/update/UpdateRepositoryImpl.h"
#include "app/usecase/SettingUseCase.h"
#include "app/usecase/UpdateUseCase.h"
#include "app/utility/AppNotification.h"
#include "platform/async/Clock.h"
#include "platform/async/Detach.h"
#include "screens/base/ScreenVPNControl.h"
#include "screens/base/ScreensLog.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

namespace kx {

namespace {

/// The feed addresses the updater fetches: https with a host, nothing else.
bool isHttpsFeed(const std::optional<QString> &address)
{
    if (!address || address->isEmpty())
        return false;
    const QUrl url(*address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

} // namespace

SplashViewModel::SplashViewModel(const ViewModelShared &shared, ForgetCurrentVPN forgetCurrentVPN,
    std::shared_ptr<UpdateRepositoryImpl> updater, QObject *parent)
    : ViewModel(shared, parent)
    , m_forgetCurrentVPN(std::move(forgetCurrentVPN))
    , m_updater(std::move(updater))
    , m_usecase(std::make_shared<SplashUseCase>(shared.manager.settingRepository()))
    , m_updateUsecase(std::make_unique<UpdateUseCase>(m_updater, shared.apiManager))
{ }

SplashViewModel::~SplashViewModel()
{
    QObject::disconnect(m_updateChecked);
}

QCoro::Task<bool> SplashViewModel::checkAutoLogin()
{
    // Only values are used after the first wait: the model may be gone by then.
    const std::shared_ptr<SplashUseCase> usecase = m_usecase;
    AppManager *manager = &this->manager();
    QPointer<AppState> state(&appState());
    bool autoLogin = false;
    try {
        // The save-ID flag is read too, and not used here.
        autoLogin = (co_await usecase->fetchSettings()).second;
    } catch (const std::exception &error) {
        qCDebug(lcScreensRoot) << "splash: the settings could not be read:" << error.what();
        co_return false;
    }
    if (!autoLogin)
        co_return false;
    std::optional<QString> token;
    try {
        co_await manager->loadKeychain();
        token = co_await manager->loadRefreshToken();
    } catch (const std::exception &error) {
        qCDebug(lcScreensRoot) << "splash: the keychain could not be read:" << error.what();
        manager->noteKeychainFailure(error);
    }
    if (token && !token->isEmpty())
        co_return true;
    // Automatic log-in is what a keyring in trouble takes away: say why, once.
    if (state)
        manager->tellKeyringTrouble(*state);
    co_return false;
}

QCoro::Task<bool> SplashViewModel::needsUpdate()
{
    QPointer<SplashViewModel> self(this);
    const bool newer = co_await m_updateUsecase->check();
    if (!self || !newer)
        co_return false;
    // Without an https feed there is nothing the update button could open.
    const std::optional<AppVersionModel> &info = m_updateUsecase->info();
    co_return info &&isHttpsFeed(info->filePath);
}

QCoro::Task<SplashViewModel::Outcome> SplashViewModel::runChecks()
{
    QPointer<SplashViewModel> self(this);
    const CancelToken wait = CancelToken::make();
    m_wait = wait;
    // The application's start holds the store until the window's first frame is on the screen: the
    // checks (the first web request among them, which loads the TLS backend) come after it.
    co_await StoreOpening::shared().whenReleased();
    if (!self)
        co_return Outcome::login;
    // All three start now and run side by side.
    QCoro::Task<bool> autoLogin = checkAutoLogin();
    QCoro::Task<bool> update = needsUpdate();
    QCoro::Task<void> sleep = Clock::shared().sleep(minimumWait, wait);
    const bool isAutoLogin = co_await std::move(autoLogin);
    const bool isUpdate = co_await std::move(update);
    co_await std::move(sleep);
    if (isUpdate)
        co_return Outcome::update;
    co_return isAutoLogin ? Outcome::navigation : Outcome::login;
}

void SplashViewModel::interruptWait()
{
    m_wait.cancel();
}

QCoro::Task<void> SplashViewModel::route()
{
    QPointer<SplashViewModel> self(this);
    QPointer<AppState> state(&appState());
    AppManager &manager = this->manager();
    const Outcome outcome = co_await runChecks();
    if (!self || !state)
        co_return;
    switch (outcome) {
    case Outcome::navigation:
        co_await manager.updateMemberType(*state);
        if (!state)
            co_return;
        state->setIsShowScrollUp(false);
        state->setRootView(RootStatus::navigation);
        co_return;
    case Outcome::login:
        state->setIsShowScrollUp(false);
        state->setRootView(RootStatus::login);
        co_return;
    case Outcome::update:
        showUpdatePopup();
        co_return;
    }
}

void SplashViewModel::showUpdatePopup()
{
    appState().showPopup(updatePopup());
}

PopupType SplashViewModel::updatePopup()
{
    QPointer<SplashViewModel> self(this);
    return PopupType::update([self] {
        if (self)
            self->startUpdate();
    });
}

void SplashViewModel::begin()
{
    // Once per splash screen; the work checks the model after each wait itself.
    detach(this, start(), "splash start");
}

QCoro::Task<void> SplashViewModel::start()
{
    QPointer<SplashViewModel> self(this);
    VPNControl &vpnManager = this->vpnManager();
    const ForgetCurrentVPN forgetCurrentVPN = m_forgetCurrentVPN;
    try {
        co_await route();
        if (self)
            emit self->startFinished();
        co_return;
    } catch (const std::exception &error) {
        qCDebug(lcScreensRoot) << "splash: the checks failed:" << error.what();
    }
    if (!self)
        co_return;
    // Recovery: a running VPN may be what held the checks up.
    AppNotification::postPopup(PopupType(PopupType::Kind::indicator));
    bool stopped = true;
    try {
        co_await vpnManager.disconnect();
    } catch (const std::exception &error) {
        // The VPN the host may still have stays the one in use.
        qCWarning(lcScreensRoot) << "splash: the VPN could not be stopped:" << error.what();
        stopped = false;
    }
    if (stopped && forgetCurrentVPN)
        forgetCurrentVPN();
    NotificationCenter::shared().post(AppNotification::pushPopup);
    if (!self)
        co_return;
    try {
        co_await self->route();
    } catch (const std::exception &error) {
        // Once only: the splash stays.
        qCDebug(lcScreensRoot) << "splash: the checks failed again:" << error.what();
    }
    if (self)
        emit self->startFinished();
}

void SplashViewModel::startUpdate()
{
    detach(this, runUpdate(), "splash update");
}

QCoro::Task<void> SplashViewModel::runUpdate()
{
    QPointer<SplashViewModel> self(this);
    VPNControl &vpnManager = this->vpnManager();
    const std::shared_ptr<KeyChainRepository> keychain = keychainRepository();
    appState().showPopup(PopupType(PopupType::Kind::indicator));
    try {
        co_await vpnManager.disconnect();
    } catch (const std::exception &error) {
        // The update goes on; the VPN the host may still have stays the one in use.
        qCWarning(lcScreensRoot) << "splash: the VPN could not be stopped before the update:" << error.what();
    }
    // Takes over into the keychain a token the extension renewed while the tunnel ran.
    const std::function<void()> takeOver = [keychain] { keychain->getToken(); };
    co_await runSparingKeyring(takeOver, "taking over the renewed token");
    if (!self)
        co_return;
    const std::optional<AppVersionModel> &info = m_updateUsecase->info();
    if (!info || !isHttpsFeed(info->filePath)) {
        // Nothing to open: the indicator stays, as nothing will end it.
        emit updateFinished();
        co_return;
    }
    // No update window will ever close the indicator here: the end of the feed check does.
    QObject::disconnect(m_updateChecked);
    m_updateChecked
        = connect(&m_updater->updater(), &Updater::checkFinished, this, [this](const UpdateCheckResult &result) {
              QObject::disconnect(m_updateChecked);
              if (result.outcome != UpdateCheckResult::Outcome::pageOpened)
                  qCDebug(lcScreensRoot) << "splash: the update feed gave no page:" << result.error;
              // A notice raised meanwhile (the page that did not open, the keyring) is answered first.
              appState().showAfterNotices(updatePopup());
              emit updateFinished();
          });
    co_await m_updateUsecase->update();
}

} // namespace kx
