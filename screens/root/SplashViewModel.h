#pragma once

#include "platform/async/CancelToken.h"
#include "screens/base/ViewModel.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>

namespace kx {

class PopupType;
class SplashUseCase;
class UpdateRepositoryImpl;
class UpdateUseCase;
struct UpdateCheckResult;

/// The splash screen's decision: after at least 1.5 s, straight to the tab area when
/// automatic log-in is on and a refresh token is stored, to the login screen otherwise,
/// or the update popup over the splash when a newer version is published. Automatic log-in
/// with a keyring that does not answer, or none at all, goes to the login screen with the
/// keyring's reason, told once per run. At start the auto-login check waits for the local store
/// (opened after the window's first frame) and the keychain worker's read; the minimum wait runs
/// beside them, so that is where they land. A check whose
/// wait is interrupted takes the recovery path once: indicator, VPN stopped and
/// forgotten, indicator closed, checks again.
class SplashViewModel : public ViewModel {
    Q_OBJECT
public:
    enum class Outcome { navigation = 0, login = 1, update = 2 };
    Q_ENUM(Outcome)

    /// How long the splash stays at least.
    static constexpr std::chrono::milliseconds minimumWait { 1500 };

    /// Forgets the VPN in use: the recovery path's last step on the VPN control.
    using ForgetCurrentVPN = std::function<void()>;

    /// `updater` is the update check's repository; its updater fetches only https feeds.
    SplashViewModel(const ViewModelShared &shared, ForgetCurrentVPN forgetCurrentVPN,
        std::shared_ptr<UpdateRepositoryImpl> updater, QObject *parent = nullptr);
    ~SplashViewModel() override;

    /// start() as the splash screen begins it when first shown: it runs on its own, bound to this model.
    void begin();
    /// The update popup's button: indicator, VPN stopped, the feed checked; when the check
    /// has ended (the release page opened or not) the update popup comes back, after any notice.
    void startUpdate();
    /// The update popup over the splash, its button bound to this model.
    void showUpdatePopup();

    /// Interrupts the minimum wait now running, if any: its checks fail.
    void interruptWait();

    UpdateUseCase &updateUsecase() const { return *m_updateUsecase; }

signals:
    /// start() has run to its end (the root switched, the update popup is up, or the
    /// recovery failed too).
    void startFinished();
    /// The update button's work has ended.
    void updateFinished();

private:
    /// The update popup, its button bound to this model.
    PopupType updatePopup();

    // Tests reach the coroutines below through it; a view only through the public slots.
    friend class ViewModelTestAccess;

    /// The whole start-up decision with its one recovery.
    QCoro::Task<void> start();
    /// The checks and what follows from their outcome; fails when the wait was interrupted.
    QCoro::Task<void> route();
    /// The auto-login check, the version check and the minimum wait, all at once.
    QCoro::Task<Outcome> runChecks();
    QCoro::Task<bool> checkAutoLogin();
    /// True only when a newer version is published with an https update feed.
    QCoro::Task<bool> needsUpdate();
    QCoro::Task<void> runUpdate();

    ForgetCurrentVPN m_forgetCurrentVPN;
    std::shared_ptr<UpdateRepositoryImpl> m_updater;
    std::shared_ptr<SplashUseCase> m_usecase;
    std::unique_ptr<UpdateUseCase> m_updateUsecase;
    /// Cancels the wait of the checks now running.
    CancelToken m_wait;
    QMetaObject::Connection m_updateChecked;
};

} // namespace kx
