/*
 * Sorts errors from keychain requests into the keyring troubles the application reacts to, and
 * maps a trouble to the popup that names it. keyringTroubleOf matches a PlatformError's keychain
 * domain and status number. keyringRefusal also requires the keychain domain before it gives a
 * popup. runSparingKeyring uses keyringTroubleOf to decide whether a failure is logged and dropped
 * or thrown on.
 */
#include "app/keychain/KeyringTrouble.h"

#include "platform/hostlink/PlatformError.h"
#include "platform/keychain/KeychainWorker.h"

#include <QLoggingCategory>

namespace kx {

namespace {
Q_LOGGING_CATEGORY(lcKeyring, "keldrix.app.keychain")
}

KeyringTrouble keyringTroubleOf(const std::exception &error)
{
    // Only a PlatformError carries a domain and code; any other exception counts as no trouble.
    const auto *platform = dynamic_cast<const PlatformError *>(&error);
    if (!platform)
        return KeyringTrouble::none;
    using keychain::KeychainStatus;
    if (platform->is(keychain::KeychainErrorDomain, keychain::statusNumber(KeychainStatus::TimedOut)))
        return KeyringTrouble::notAnswering;
    if (platform->is(keychain::KeychainErrorDomain, keychain::statusNumber(KeychainStatus::ServiceUnavailable)))
        return KeyringTrouble::absent;
    return KeyringTrouble::none;
}

std::optional<PopupType> keyringRefusal(KeyringTrouble trouble, const std::exception &error)
{
    const auto *platform = dynamic_cast<const PlatformError *>(&error);
    // An error of another domain stays the action's own failure, even while the keyring has
    // trouble.
    if (!platform || platform->domain() != keychain::KeychainErrorDomain)
        return std::nullopt;
    return keyringPopup(trouble);
}

std::optional<PopupType> keyringPopup(KeyringTrouble trouble)
{
    switch (trouble) {
    case KeyringTrouble::none:
        return std::nullopt;
    case KeyringTrouble::notAnswering:
        return PopupType(PopupType::Kind::keyringNotAnswering);
    case KeyringTrouble::absent:
        return PopupType(PopupType::Kind::keyringAbsent);
    }
    // Reached only for a value outside the enum's three members.
    return std::nullopt;
}

QCoro::Task<void> runSparingKeyring(std::function<void()> work, const char *what)
{
    try {
        co_await keychain::KeychainWorker::shared().run(work);
    } catch (const std::exception &error) {
        // Only TimedOut is swallowed; ServiceUnavailable and every other error go back to the
        // caller.
        if (keyringTroubleOf(error) != KeyringTrouble::notAnswering)
            throw;
        qCWarning(lcKeyring) << what << "skipped: the keyring does not answer";
    }
}

} // namespace kx
