#include "design/tabbar/SlideTabBar.h"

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
        entry->setSelected(value == index);
        connect(entry, &QAbstractButton::clicked, this, [this, value] { pick(value); });
        row->addWidget(entry, 1, Qt::AlignVCenter);
        m_entries.append(entry);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->installEventFilter(this);
    m_overlay->raise();

    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, m_overlay, qOverload<>(&QWidget::update));
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        m_clip.reset();
        m_overlay->update();
    });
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
    const std::optional<QRectF> from = highlightRect();
    m_slide->stop();
    m_clip.reset();
    m_index = value;
    for (SlideTabBarEntry *entry : m_entries)
        entry->setSelected(entry->value() == value);
    // The selected look may change an item's height: place the items before aiming the bar.
    layout()->activate();
    const SlideTabBarEntry *to = entryFor(value);
    if (animated && to && from != barRect(to)) {
        const QRectF target = barRect(to);
        // Without a bar to start from, the bar slides in from the item's leading edge.
        QRectF start = from.value_or(target.translated(-target.width(), 0));
        if (!from)
            m_clip = target;
        m_slide->setStartValue(start);
        m_slide->setEndValue(target);
        m_slide->start();
    }
    m_overlay->update();
}

std::optional<QRectF> SlideTabBar::highlightRect() const
{
    if (m_slide->state() == QAbstractAnimation::Running)
        return m_slide->currentValue().toRectF();
    if (const SlideTabBarEntry *entry = entryFor(m_index))
        return barRect(entry);
    return std::nullopt;
}

QRectF SlideTabBar::barRect(const SlideTabBarEntry *entry) const
{
    const QRectF frame = entry->geometry();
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
    return QSize(row.width(), std::max(row.height(), int(std::lround(m_data.lineHeight))));
}

QSize SlideTabBar::minimumSizeHint() const
{
    return QSize(layout()->minimumSize().width(), sizeHint().height());
}

void SlideTabBar::resizeEvent(QResizeEvent *)
{
    m_overlay->setGeometry(rect());
    // A slide in progress would aim at the old places: finish it where the bar belongs.
    if (m_slide->state() == QAbstractAnimation::Running) {
        m_slide->stop();
        m_clip.reset();
    }
}

void SlideTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_data.backgroundColor);
    painter.fillRect(QRectF(0, height() - m_data.lineHeight, width(), m_data.lineHeight), m_data.lineColor);
}

bool SlideTabBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_overlay || event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    QPainter painter(m_overlay);
    if (const auto bar = highlightRect()) {
        if (m_clip)
            painter.setClipRect(*m_clip);
        painter.fillRect(*bar, m_data.highlightColor);
    }
    return true;
}

} // namespace kx::design
