/*
 * Builds one tab entry: an unselected TabBarItem shown by a DesignButton whose pressed and hovered
 * looks are selected TabBarItems, over a bottom margin left free for the tab bar's highlight.
 * setSelected restyles only that label, and shownItem reports whichever look the button displays.
 */
#include "design/tabbar/SlideTabBarEntry.h"

#include "design/button/DesignButton.h"
#include "design/tabbar/TabBarItem.h"

#include <QVBoxLayout>
#include <cmath>

namespace kx::design {

SlideTabBarEntry::SlideTabBarEntry(
    const QString &value, const TabBarItemData &itemData, double bottomPadding, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_label(new TabBarItem(value, itemData, false))
    , m_button(new DesignButton(m_label))
{
    // Pressing or pointing at an item shows it selected; the highlight bar stays put.
    auto selectedLook = [value, itemData] { return new TabBarItem(value, itemData, true); };
    // The lambda holds copies of value and itemData, so it can still build a look after the
    // constructor's arguments are gone.
    m_button->setStyle(StatusButtonStyle(selectedLook, selectedLook, Animation::linear(0.1)));
    auto *layout = new QVBoxLayout(this);
    // The margin takes whole pixels, so the padding is rounded: 2.5 becomes 3.
    layout->setContentsMargins(0, 0, 0, int(std::lround(bottomPadding)));
    layout->addWidget(m_button);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SlideTabBarEntry::setSelected(bool selected)
{
    m_selected = selected;
    m_label->setSelect(selected);
}

TabBarItem *SlideTabBarEntry::shownItem() const
{
    return qobject_cast<TabBarItem *>(m_button->shownLook());
}

} // namespace kx::design
