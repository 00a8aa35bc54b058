#pragma once

#include "design/paint/LinearGradient.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

namespace kx::design {

/// The circle of the circle labels: a disc of `size` filled with the gradient (when given) or the
/// colour, optionally with a tinted icon in its centre and a ring on its edge. The widget keeps half
/// the ring width around the disc for the part of the ring outside it.
class CircleView : public QWidget {
    Q_OBJECT
public:
    struct Ring {
        double width = 0;
        QColor color;
        std::optional<LinearGradient> gradient;
    };

    CircleView(
        double size, const QColor &fill, const std::optional<LinearGradient> &gradient, QWidget *parent = nullptr);

    void setIcon(const QImage &icon, double iconSize, const QColor &tint);
    void setRing(const Ring &ring);

    QRectF discRect() const;
    QRectF iconRect() const;
    bool hasIcon() const { return !m_icon.isNull(); }
    bool hasRing() const { return m_ring.has_value(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double margin() const;

    double m_size;
    QColor m_fill;
    std::optional<LinearGradient> m_gradient;
    QImage m_icon;
    double m_iconSize = 0;
    QColor m_tint;
    std::optional<Ring> m_ring;
};

} // namespace kx::design
