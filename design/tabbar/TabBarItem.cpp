/*
 * Shows one tab title in a non-wrapping StyledText child that holds the localised title and is
 * centred in the item. When the selection flips, the text switches between the enable and disable
 * font and colour. The item is as high as the text plus twice its vertical padding. It asks for
 * the text's width but may shrink to zero width.
 */
#include "design/tabbar/TabBarItem.h"

#include "design/accessibility/DesignAccessible.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"

#include <QPainter>
#include <cmath>

namespace kx::design {

TabBarItem::TabBarItem(const QString &title, const TabBarItemData &data, bool isSelect, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_data(data)
    , m_isSelect(isSelect)
    , m_text(new StyledText(this))
{
    installDesignAccessibility();
    m_text->setWordWrap(false);
    m_text->setText(Localization::localized(title));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    restyle();
}

void TabBarItem::setSelect(bool select)
{
    // An unchanged selection returns early, which skips the restyle and the relayout.
    if (select == m_isSelect)
        return;
    m_isSelect = select;
    restyle();
}

void TabBarItem::restyle()
{
    m_text->setFontStyle(m_isSelect ? m_data.enableFont : m_data.disableFont);
    m_text->setForeground(m_isSelect ? m_data.enableColor : m_data.disableColor);
    updateGeometry();
    // Called directly, with no event, to centre the text again at once: the new font changes the
    // text's size while this item's size stays the same.
    resizeEvent(nullptr);
    update();
}

QSize TabBarItem::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    // With a text 20 pixels high and verticalPadding 4.3, the height is 20 + lround(8.6) = 29.
    return QSize(text.width(), text.height() + int(std::lround(2 * m_data.verticalPadding)));
}

QSize TabBarItem::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void TabBarItem::resizeEvent(QResizeEvent *)
{
    const QSize text = m_text->sizeHint();
    m_text->setGeometry((width() - text.width()) / 2, (height() - text.height()) / 2, text.width(), text.height());
}

void TabBarItem::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_data.backgroundColor);
}

} // namespace kx::design
