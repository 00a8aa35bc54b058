/*
 * Shows one padded, unwrapped text, left-aligned, over a rounded fill. setData swaps the whole row
 * style at once: margins, font, colour and fill.
 */
#include "design/dropdown/BoxDropdownItem.h"

#include "design/paint/OutlinedBox.h"
#include "design/text/StyledText.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace kx::design {

BoxDropdownItem::BoxDropdownItem(const QString &text, const BoxDropdownItemData &data, QWidget *parent)
    : QWidget(parent)
    , m_text(new StyledText(text, data.font, data.textColor))
{
    m_text->setWordWrap(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 0, Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This call must come after the layout is created, since setData sets the margins through
    // layout().
    setData(data);
}

void BoxDropdownItem::setData(const BoxDropdownItemData &data)
{
    m_data = data;
    // Paddings are rounded to whole pixels, so 7.5 becomes 8 on each side.
    const int h = int(std::round(data.horizontalPadding));
    const int v = int(std::round(data.verticalPadding));
    layout()->setContentsMargins(h, v, h, v);
    m_text->setFontStyle(data.font);
    m_text->setForeground(data.textColor);
    // Repaints so that a new background colour or corner radius shows.
    update();
}

QString BoxDropdownItem::text() const
{
    return m_text->text();
}

void BoxDropdownItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OutlinedBox { .fill = m_data.backgroundColor, .cornerRadius = m_data.cornerRadius }.paintFill(
        painter, QRectF(rect()));
}

} // namespace kx::design
