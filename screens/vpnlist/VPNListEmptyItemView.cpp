/*
 * Lays out the row of an ended service as two lines, a dot with the sub-ID above the localised
 * No_Service text, and paints its own background and outline. The style sets the dot, the colours,
 * the line spacing and the insets, while the gap on the first line is a fixed 8 pixels rather than
 * a style field.
 */
#include "screens/vpnlist/VPNListEmptyItemView.h"

#include "design/label/CircleView.h"
#include "design/localization/Localization.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "theme/token/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kx {

using design::StyledText;
using theme::Color;
using theme::Font;

namespace {
constexpr int endedDefaultSpacing = 8;
}

VPNListEmptyItemView::Style VPNListEmptyItemView::Style::list()
{
    return { .circleSize = 8,
        .circleColor = Color::gray80(),
        .color = Color::gray75(),
        .spacing = 6,
        .horizontal = 20,
        .vertical = 20,
        .background = Color::gray95(),
        .cornerRadius = 0 };
}

VPNListEmptyItemView::VPNListEmptyItemView(const ServiceModel &data, const Style &style, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_style(style)
{
    // The row stretches across the list's width but keeps the height its two lines need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(endedDefaultSpacing);
    m_dot = new design::CircleView(style.circleSize, style.circleColor, std::nullopt, this);
    m_subID = new StyledText(design::displayText(data.subID), Font::semiBold16(), style.color, this);
    m_subID->setWordWrap(false);
    firstLine->addWidget(m_dot, 0, Qt::AlignVCenter);
    firstLine->addWidget(m_subID, 0, Qt::AlignVCenter);
    firstLine->addStretch(1);

    m_noService = new StyledText(
        design::Localization::localized(QStringLiteral("No_Service")), Font::regular14(), Color::gray80(), this);
    m_noService->setWordWrap(false);

    auto *lines = new QVBoxLayout(this);
    lines->setSpacing(int(style.spacing));
    // Inset on the leading side only: the row's text may run to its trailing edge.
    lines->setContentsMargins(int(style.horizontal), int(style.vertical), 0, int(style.vertical));
    lines->addLayout(firstLine);
    lines->addWidget(m_noService, 0, Qt::AlignLeft);
}

void VPNListEmptyItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The fill follows the style's corner radius; with the list style's radius of 0 it is a plain
    // rectangle.
    clip.addRoundedRect(QRectF(rect()), m_style.cornerRadius, m_style.cornerRadius);
    painter.fillPath(clip, m_style.background);
    QPen pen(Color::gray90(), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // The half-pixel inset puts the 1-pixel line on pixel centres, so it draws sharp and wholly
    // inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kx
