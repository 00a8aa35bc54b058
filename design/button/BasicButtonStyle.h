#pragma once

#include "design/animation/Animation.h"

namespace kx::design {

/// Dims a button's label to 0.8 opacity while it is pressed. The dimming always runs on a short
/// critically damped spring (response 0.1 s); `animation` is kept for callers but not consulted.
struct BasicButtonStyle {
    static constexpr double pressedOpacity = 0.8;

    Animation animation;

    /// The timing of the dimming.
    static Animation pressAnimation() { return Animation::spring(0.1, 1.0); }
};

} // namespace kx::design
