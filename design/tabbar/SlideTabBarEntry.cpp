#include "design/tabbar/SlideTabBarEntry.h"

#include "design/tabbar/TabBarItem.h"

#include <cmath>

namespace kx::design {

SlideTabBarEntry::SlideTabBarEntry(const QString &value, const TabBarItemData &itemData, double bottomPadding,
                                   QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
    , m_bottomPadding(bottomPadding)
    , m_label(new TabBarItem(value, itemData, false, this))
    , m_shown(new TabBarItem(value, itemData, false, this))
{
    m_label->hide();
    m_shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::pressed, this, &SlideTabBarEntry::showLook);
    connect(this, &QAbstractButton::released, this, &SlideTabBarEntry::showLook);
}

void SlideTabBarEntry::setSelected(bool selected)
{
    m_selected = selected;
    m_label->setSelect(selected);
    updateGeometry();
    showLook();
}

void SlideTabBarEntry::showLook()
{
    // Pressing or pointing at an item shows it selected; the highlight bar stays put.
    m_shown->setSelect(m_selected || m_hovered || isDown());
    resizeEvent(nullptr);
}

QSize SlideTabBarEntry::sizeHint() const
{
    const QSize item = m_label->sizeHint();
    return QSize(item.width(), item.height() + int(std::lround(m_bottomPadding)));
}

QSize SlideTabBarEntry::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void SlideTabBarEntry::resizeEvent(QResizeEvent *)
{
    // The shown look keeps its own height, centred on the plain look's place.
    const int labelHeight = m_label->sizeHint().height();
    const int shownHeight = m_shown->sizeHint().height();
    m_shown->setGeometry(0, (labelHeight - shownHeight) / 2, width(), shownHeight);
}

void SlideTabBarEntry::paintEvent(QPaintEvent *)
{
}

void SlideTabBarEntry::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    showLook();
    QAbstractButton::enterEvent(event);
}

void SlideTabBarEntry::leaveEvent(QEvent *event)
{
    m_hovered = false;
    showLook();
    QAbstractButton::leaveEvent(event);
}

} // namespace kx::design
