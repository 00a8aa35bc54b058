#pragma once

namespace kx::design {

/// How a two-button popup arranges its buttons: `horizontal` side by side, anything else stacked.
enum class ButtonAlignment { vertical, horizontal };

} // namespace kx::design
