#pragma once

#include <QColor>

class QWidget;
class QGraphicsDropShadowEffect;

namespace kx::design {

/// A drop shadow: colour, blur radius and offset, in points.
struct ShadowData {
    QColor color;
    double radius = 0;
    double x = 0;
    double y = 0;

    friend bool operator==(const ShadowData &, const ShadowData &) = default;
};

/// Draws the shadow behind the widget (it replaces any graphics effect the widget had).
QGraphicsDropShadowEffect *shadow(QWidget *view, const ShadowData &data);

} // namespace kx::design
