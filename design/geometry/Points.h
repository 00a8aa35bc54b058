#pragma once

#include <cmath>

namespace kx::design {

/// A length in points as whole pixels (points are device-independent pixels).
inline int toPixels(double points)
{
    return int(std::round(points));
}

} // namespace kx::design
