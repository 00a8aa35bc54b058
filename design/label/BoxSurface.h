#pragma once

#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QRectF>
#include <optional>

class QPainter;

namespace kx::design {

/// How the box labels paint behind their content: two background layers clipped to a rounded box,
/// and an optional border stroked on the box edge after the clip.
struct BoxSurface {
    enum class Order { colorOverGradient, gradientOverColor };

    QColor backgroundColor;
    LinearGradient background;
    Order order = Order::colorOverGradient;
    double cornerRadius = 0;
    /// Absent: no border.
    std::optional<double> borderWidth;
    QColor borderColor;
    std::optional<LinearGradient> border;

    /// Room the widget keeps around the box for the half of the border outside it.
    double overflow() const { return borderWidth ? std::max(0.0, *borderWidth / 2) : 0.0; }
    void paint(QPainter &painter, const QRectF &box) const;
};

} // namespace kx::design
