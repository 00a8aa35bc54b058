/*
 * Builds one bottom-sheet row from its style record. A horizontal layout, padded as the record
 * says, holds an optional icon, the text label and a stretch. paintEvent draws the record's
 * rounded background behind them. Padding and spacing are rounded to whole pixels for the layout.
 */
#include "design/sheet/BasicBottomSheetItem.h"

#include "design/label/IconView.h"
#include "design/paint/OutlinedBox.h"
#include "design/text/StyledText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace kx::design {

BasicBottomSheetItem::BasicBottomSheetItem(const QString &text, const BottomSheetItemData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_text(text)
{
    auto *row = new QHBoxLayout(this);
    // std::round turns half-values away from zero; for example, a padding of 11.5 becomes 12
    // pixels.
    const int h = int(std::round(data.horizontalPadding));
    const int v = int(std::round(data.verticalPadding));
    row->setContentsMargins(h, v, h, v);
    row->setSpacing(int(std::round(data.spacing)));
    if (data.icon)
        m_icon = new IconView(*data.icon, data.iconSize, data.iconColor);
    // A left icon goes before the label. A right icon goes after the stretch, so it sits at the
    // row's far end instead of next to the text.
    if (m_icon && data.iconAlignment == IconAlignment::left)
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *label = new StyledText(text, data.font, data.textColor);
    // Wrapping is off, which keeps each row to a single line of text.
    label->setWordWrap(false);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (m_icon && data.iconAlignment == IconAlignment::right)
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The row fills the available width, but its height stays at the layout's hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BasicBottomSheetItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill covers the whole widget, padding included, with all four corners rounded by
    // cornerRaius.
    OutlinedBox { .fill = m_data.backgroundColor, .cornerRadius = m_data.cornerRaius }.paintFill(
        painter, QRectF(rect()));
}

} // namespace kx::design
