/*
 * Implements a tab bar of SlideTabBarEntry items keyed by their string value, with a highlight bar
 * under the selected item and a divider line along the bottom. The highlight is drawn on a
 * transparent overlay child through eventFilter, so it sits above the entries. highlightRect
 * computes it, interpolating from m_slideFrom to the selected entry's bar while m_slide runs. A
 * click goes through pick, which animates and emits indexChanged; setIndex from the caller jumps
 * without animation or signal.
 */
#include "design/tabbar/SlideTabBar.h"

#include "design/button/DesignButton.h"
#include "design/divider/LineDivider.h"
#include "design/tabbar/SlideTabBarEntry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace kx::design {

SlideTabBar::SlideTabBar(const QStringList &list, const SlideTabBarData &data, const TabBarItemData &itemData,
    const QString &index, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_data(data)
    , m_index(index)
    , m_rule(new LineDivider(data.lineColor, data.lineHeight, this))
    , m_slide(new QVariantAnimation(this))
    , m_overlay(new QWidget(this))
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(int(std::lround(data.spacing)));
    const int h = int(std::lround(data.horizontalPadding));
    const int v = int(std::lround(data.verticalPadding));
    row->setContentsMargins(h, v, h, v);
    for (const QString &value : list) {
        auto *entry = new SlideTabBarEntry(value, itemData, data.lineHeight, this);
        // If `index` matches no value, no item is selected and no bar is drawn.
        entry->setSelected(value == index);
        // Each click handler captures its own item's value.
        connect(entry->button(), &QAbstractButton::clicked, this, [this, value] { pick(value); });
        // A stretch factor of 1 on every entry shares the width equally among them.
        row->addWidget(entry, 1, Qt::AlignVCenter);
        m_entries.append(entry);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The overlay only draws and never takes clicks, so the entries beneath still receive them.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay has no paint code of its own; its Paint events are handled in eventFilter.
    m_overlay->installEventFilter(this);
    m_overlay->raise();

    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation frame repaints only the overlay, not the entries.
    connect(m_slide, &QVariantAnimation::valueChanged, m_overlay, qOverload<>(&QWidget::update));
    connect(m_slide, &QVariantAnimation::finished, m_overlay, qOverload<>(&QWidget::update));
}

void SlideTabBar::setIndex(const QString &value)
{
    select(value, false);
}

void SlideTabBar::pick(const QString &value)
{
    select(value, true);
    emit indexChanged(value);
}

void SlideTabBar::select(const QString &value, bool animated)
{
    // The start is captured before the state changes, so it includes a bar that is still
    // mid-slide.
    const std::optional<QRectF> from = highlightRect();
    m_slide->stop();
    m_slideFrom.reset();
    m_index = value;
    for (SlideTabBarEntry *entry : m_entries)
        entry->setSelected(entry->value() == value);
    const SlideTabBarEntry *to = entryFor(value);
    // Nothing animates when the bar would not move, for example when the current tab is picked
    // again.
    if (animated && to && from != barRect(to)) {
        // Without a bar to start from, the bar slides in from the item's leading edge.
        m_slideFrom = from;
        m_slide->start();
    }
    // The overlay repaints in either case; without animation the bar jumps straight to the new
    // item.
    m_overlay->update();
}

std::optional<QRectF> SlideTabBar::highlightRect() const
{
    const SlideTabBarEntry *entry = entryFor(m_index);
    if (!entry)
        return std::nullopt;
    // The target is read at every frame: the items may settle into new places while the bar moves.
    const QRectF target = barRect(entry);
    if (m_slide->state() != QAbstractAnimation::Running)
        return target;
    // Sliding in starts one bar width to the left of the target. For example, a target at x 100
    // with width 80 starts at x 20.
    const QRectF start = m_slideFrom.value_or(target.translated(-target.width(), 0));
    const double t = m_slide->currentValue().toDouble();
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(mix(start.x(), target.x()), mix(start.y(), target.y()), mix(start.width(), target.width()),
        mix(start.height(), target.height()));
}

QRectF SlideTabBar::barRect(const SlideTabBarEntry *entry) const
{
    const QRectF frame = entry->geometry();
    // The bar is the bottom highlightHeight of the entry's frame. For example, an entry from y 0
    // with height 40 and a highlight height of 3 gives a bar at y 37.
    return QRectF(frame.left(), frame.bottom() - m_data.highlightHeight, frame.width(), m_data.highlightHeight);
}

SlideTabBarEntry *SlideTabBar::entryFor(const QString &value) const
{
    for (SlideTabBarEntry *entry : m_entries) {
        if (entry->value() == value)
            return entry;
    }
    return nullptr;
}

QSize SlideTabBar::sizeHint() const
{
    const QSize row = layout()->sizeHint();
    // The bar is never shorter than its divider line.
    return QSize(row.width(), std::max(row.height(), int(std::lround(m_data.lineHeight))));
}

QSize SlideTabBar::minimumSizeHint() const
{
    // Minimum width comes from the layout; height matches sizeHint, since the height is fixed.
    return QSize(layout()->minimumSize().width(), sizeHint().height());
}

void SlideTabBar::resizeEvent(QResizeEvent *)
{
    // The overlay covers the whole bar, so a highlight can be drawn under any entry.
    m_overlay->setGeometry(rect());
    m_rule->setGeometry(0, height() - m_rule->height(), width(), m_rule->height());
    // Lowering keeps the divider beneath the entries and the overlay.
    m_rule->lower();
}

void SlideTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_data.backgroundColor);
}

bool SlideTabBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only the overlay's paint is handled here; every other event goes on as usual.
    if (watched != m_overlay || event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    QPainter painter(m_overlay);
    if (const auto bar = highlightRect()) {
        // Sliding in, the bar shows only inside its item.
        if (m_slide->state() == QAbstractAnimation::Running && !m_slideFrom)
            painter.setClipRect(barRect(entryFor(m_index)));
        painter.fillRect(*bar, m_data.highlightColor);
    }
    // Returning true marks the overlay's Paint event as handled.
    return true;
}

} // namespace kx::design
