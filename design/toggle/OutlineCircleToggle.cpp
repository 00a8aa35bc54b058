/*
 * Draws and drives a sliding on/off switch: a rounded track filled with a colour blended between
 * its off and on colours, a round knob clipped to that track, and an optional outline. One
 * progress value from 0 to 1 sets both the knob's position and every blended colour. Releasing the
 * left button inside the widget flips the value, emits isOnChanged and animates progress to it,
 * while setIsOn jumps straight to the end. All geometry follows from the data record: the track
 * sits inside a margin, and the knob sits inside the track by padding plus border width.
 */
#include "design/toggle/OutlineCircleToggle.h"

#include "design/accessibility/DesignAccessible.h"
#include "design/shape/RoundedCorner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace kx::design {

namespace {

// Blends each channel, alpha included, in floating point: t 0 gives `from`, t 1 gives `to`, and
// 0.5 gives the midpoint of each channel.
QColor mix(const QColor &from, const QColor &to, double t)
{
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

} // namespace

OutlineCircleToggle::OutlineCircleToggle(
    bool isOn, const OutlineCircleToggleData &data, const Animation &animation, QWidget *parent)
    : QWidget(parent)
    , m_isOn(isOn)
    , m_data(data)
    , m_animation(animation)
    , m_progress(isOn ? 1 : 0)
{
    installDesignAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The animation only produces values; each one becomes the drawn progress and asks for a
    // repaint, so paintEvent reads m_progress and never the animation.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
}

void OutlineCircleToggle::setIsOn(bool isOn)
{
    // Stopping first keeps a running slide from overwriting the jumped progress on its next step.
    m_slide.stop();
    m_isOn = isOn;
    m_progress = isOn ? 1 : 0;
    update();
}

double OutlineCircleToggle::margin() const
{
    // Half the stroke lies outside the track's edge. The max with zero keeps a negative width from
    // moving the track. A border of 2 gives a margin of 1.
    return std::max(0.0, m_data.borderWidth / 2);
}

QRectF OutlineCircleToggle::trackRect() const
{
    const double inset = m_data.padding + m_data.borderWidth;
    // Example: width 20, size 16, padding 2, border 2 give an inset of 4 and a 28×24 track at (1,
    // 1).
    return QRectF(margin(), margin(), m_data.width + 2 * inset, m_data.size + 2 * inset);
}

double OutlineCircleToggle::endRadius() const
{
    return m_data.size * 0.5 + m_data.borderWidth + m_data.padding;
}

QRectF OutlineCircleToggle::knobRect() const
{
    const QRectF track = trackRect();
    const double inset = m_data.padding + m_data.borderWidth;
    // With width 20 and size 16, travel is 4: the knob's left edge moves from track.left() + inset
    // at progress 0 to 4 pixels further at 1.
    const double travel = m_data.width - m_data.size;
    return QRectF(track.left() + inset + travel * m_progress, track.top() + inset, m_data.size, m_data.size);
}

QSize OutlineCircleToggle::sizeHint() const
{
    const QRectF track = trackRect();
    // The 28×24 track plus a margin of 1 on each side gives 30×26. ceil keeps a fractional size
    // from being cut short.
    return QSize(int(std::ceil(track.width() + 2 * margin())), int(std::ceil(track.height() + 2 * margin())));
}

void OutlineCircleToggle::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps the mouse grab on this widget, so the release comes back here
    // instead of going to the parent.
    event->accept();
}

void OutlineCircleToggle::mouseReleaseEvent(QMouseEvent *event)
{
    // A release after dragging off the widget, or with another button, leaves the value unchanged.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    m_isOn = !m_isOn;
    // Each tap starts its own slide from where the knob is now.
    m_slide.stop();
    // Starting at the current progress makes a tap during a slide reverse from where the knob is
    // now.
    m_slide.setStartValue(m_progress);
    m_slide.setEndValue(m_isOn ? 1.0 : 0.0);
    m_slide.setEasingCurve(m_animation.curve);
    m_slide.setDuration(m_animation.durationMs());
    // With a zero duration no animation runs; progress jumps and the widget repaints directly. The
    // signal below is emitted in both cases.
    if (m_animation.durationMs() > 0) {
        m_slide.start();
    } else {
        m_progress = m_isOn ? 1 : 0;
        update();
    }
    emit isOnChanged(m_isOn);
}

void OutlineCircleToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const double r = endRadius();
    // A corner radius of half the track's height gives semicircular ends. This path is used both
    // for the fill and as the knob's clip.
    const QPainterPath clip = RoundedCorner { r, Corner::all }.path(track);
    painter.fillPath(clip, mix(m_data.backgroundDisableColor, m_data.backgroundEnableColor, m_progress));
    QPainterPath knob;
    knob.addEllipse(knobRect());
    // Intersecting with the track keeps any part of the knob from being painted outside the
    // rounded track.
    painter.fillPath(knob.intersected(clip), mix(m_data.disableColor, m_data.enableColor, m_progress));
    // The outline is stroked last, over track and knob, centred on the track's edge, so half of it
    // falls in the margin.
    if (m_data.borderWidth > 0) {
        QPen pen(m_data.borderColor, m_data.borderWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        QPainterPath outline;
        outline.addRoundedRect(track, r, r);
        painter.strokePath(outline, pen);
    }
}

} // namespace kx::design
