#pragma once

#include "app/state/PopupType.h"

#include <QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace kx {

/// What keeps the keyring from holding the application's secrets across runs.
enum class KeyringTrouble {
    none,
    /// It did not answer in time (stuck or locked): nothing more is asked of it this run.
    notAnswering,
    /// There is no Secret Service on the session bus.
    absent,
};

/// The keyring's trouble an error of a keychain request stands for; none for any other error.
KeyringTrouble keyringTroubleOf(const std::exception &error);

/// The popup that gives the keyring as the reason an action was refused: when `error` came from a
/// keychain request and the keyring has `trouble`; none otherwise (the action's own failure stands).
std::optional<PopupType> keyringRefusal(KeyringTrouble trouble, const std::exception &error);

/// The popup that names `trouble`; none for none.
std::optional<PopupType> keyringPopup(KeyringTrouble trouble);

/// Runs `work` on the keychain worker, for keychain work the action it belongs to can do without
/// (taking over a token the extension renewed, tidying up): a keyring that does not answer skips it
/// with a log line naming `what`, and the action goes on. Other errors are thrown on.
QCoro::Task<void> runSparingKeyring(std::function<void()> work, const char *what);

} // namespace kx
