#pragma once

namespace kx::keychain {

/// Aborts, in builds with thread checks (debug and sanitizer builds), when `request` is about to reach
/// the Secret Service from the GUI thread, where a keyring that does not answer freezes the window.
/// Does nothing in other builds, in programs without a GUI, and before enforceOffGuiThread().
void checkOffGuiThread(const char *request);

/// Arms the check above for the rest of the process. The application does at start; test programs
/// that set up keyring items on their main thread leave it unarmed.
void enforceOffGuiThread();

/// Whether this build makes the check above.
bool threadChecksEnabled();

} // namespace kx::keychain
