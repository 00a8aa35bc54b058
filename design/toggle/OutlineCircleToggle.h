#pragma once

#include "design/animation/Animation.h"
#include "design/toggle/OutlineCircleToggleData.h"

#include <QVariantAnimation>
#include <QWidget>

namespace kx::design {

/// An on/off switch: a round knob sliding in an outlined track with semicircular ends. The value
/// belongs to the caller: a tap emits isOnChanged with the flipped value and animates to it; a value
/// set by the caller is drawn at once. The widget keeps half the outline width around the track for
/// the part of the outline that lies outside it.
class OutlineCircleToggle : public QWidget {
    Q_OBJECT
public:
    OutlineCircleToggle(bool isOn, const OutlineCircleToggleData &data, const Animation &animation,
                        QWidget *parent = nullptr);

    bool isOn() const { return m_isOn; }
    /// The caller's value changed: redraw without this toggle's animation.
    void setIsOn(bool isOn);
    const OutlineCircleToggleData &data() const { return m_data; }

    /// The track: (width + 2·padding + 2·borderWidth) × (size + 2·padding + 2·borderWidth).
    QRectF trackRect() const;
    /// Radius of the track's ends: half its height.
    double endRadius() const;
    /// Where the knob is drawn now (mid-animation it lies between the two ends).
    QRectF knobRect() const;
    /// 0 off .. 1 on, as drawn now.
    double progress() const { return m_progress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void isOnChanged(bool isOn);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double margin() const;

    bool m_isOn;
    OutlineCircleToggleData m_data;
    Animation m_animation;
    double m_progress;
    QVariantAnimation m_slide;
};

} // namespace kx::design
