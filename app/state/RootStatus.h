#pragma once

namespace kx {

/// The window's root screens.
enum class RootStatus { splash, login, navigation };

/// The tabs of the main area.
enum class Tab { vpn, notice, setting, homepage };

} // namespace kx
