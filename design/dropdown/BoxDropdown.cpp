/*
 * Builds the closed box as a horizontal row holding the text and a trailing icon. Its fixed height
 * is the vertical padding plus the taller of line height and icon size. paintEvent paints only the
 * fill, and the outline goes to an OutlineOverlay child. setText keeps the accessible name equal
 * to the shown text.
 */
#include "design/dropdown/BoxDropdown.h"

#include "design/geometry/Points.h"
#include "design/label/IconView.h"
#include "design/paint/OutlinedBox.h"
#include "design/text/StyledText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace kx::design {

BoxDropdown::BoxDropdown(const QString &text, const BoxDropDownData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_text(new StyledText(text, data.font, data.textColor))
    , m_icon(new IconView(data.icon, data.iconSize, data.iconColor))
{
    m_text->setWordWrap(false);
    // With wrapping off and the horizontal hint ignored, a long text neither widens nor wraps the
    // box; it takes the stretch left beside the icon.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    // Vertical margins stay zero because the fixed height set below already includes the vertical
    // padding.
    row->setContentsMargins(toPixels(data.textHorizontalPadding), 0, toPixels(data.iconHorizontalPadding), 0);
    row->setSpacing(toPixels(data.spacing));
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The padding is kept exact (7.5 above and below stays 15 in all), with the row centred in it.
    setFixedHeight(toPixels(2 * data.verticalPadding + std::max(data.font.lineHeight, data.iconSize)));
    setAccessibleName(text);
    new OutlineOverlay(
        { .cornerRadius = data.cornerRadius, .outlineWidth = data.outlineWidth, .outlineColor = data.outlineColor },
        this);
}

void BoxDropdown::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString BoxDropdown::text() const
{
    return m_text->text();
}

QRect BoxDropdown::textRect() const
{
    // Both rects are the children's geometry as set by the row layout.
    return m_text->geometry();
}

QRect BoxDropdown::iconRect() const
{
    return m_icon->geometry();
}

void BoxDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    OutlinedBox { .fill = m_data.backgroundColor, .cornerRadius = m_data.cornerRadius }.paintFill(
        painter, QRectF(rect()));
}

} // namespace kx::design
