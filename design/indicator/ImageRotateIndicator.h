#pragma once

#include "design/animation/Animation.h"

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

namespace kx::design {

/// A busy indicator that spins an image clockwise without end, one turn per animation cycle, from the
/// moment it is first shown. While hidden it does not spin (and costs nothing).
class ImageRotateIndicator : public QWidget {
    Q_OBJECT
public:
    ImageRotateIndicator(
        const QImage &image, double size, const Animation &animation, double speed, QWidget *parent = nullptr);

    /// The current angle; 0 until the indicator is shown.
    double degrees() const { return m_degrees; }
    bool isSpinning() const { return m_spin.state() == QAbstractAnimation::Running; }
    /// One turn: the animation's duration divided by `speed`.
    int turnDurationMs() const;
    /// The image fitted with its aspect ratio kept into the size × size square.
    QRectF imageRect() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_size;
    Animation m_animation;
    double m_speed;
    double m_degrees = 0;
    QVariantAnimation m_spin;
};

} // namespace kx::design
