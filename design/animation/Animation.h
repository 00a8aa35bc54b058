#pragma once

#include <QEasingCurve>
#include <cmath>

namespace kx::design {

/// The timing of a change: an easing curve, a duration in seconds and a playback-rate factor.
struct Animation {
    QEasingCurve curve = QEasingCurve::InOutQuad;
    double duration = 0.35;
    double speed = 1;

    static Animation easeInOut(double duration = 0.35) { return { QEasingCurve::InOutQuad, duration, 1 }; }
    static Animation linear(double duration = 0.35) { return { QEasingCurve::Linear, duration, 1 }; }
    /// A spring that settles in about `response` seconds, overshooting when under-damped.
    static Animation spring(double response = 0.55, double dampingFraction = 0.825)
    {
        return { dampingFraction < 1 ? QEasingCurve::OutBack : QEasingCurve::OutCubic, response, 1 };
    }

    /// The same timing played `factor` times as fast.
    Animation withSpeed(double factor) const
    {
        Animation copy = *this;
        copy.speed = speed * factor;
        return copy;
    }
    /// One run's length in milliseconds: duration / speed.
    int durationMs() const { return speed > 0 ? int(std::lround(duration * 1000.0 / speed)) : 0; }
};

} // namespace kx::design
