/*
 * Builds the row of an active or current service: the dot and the sub-ID on the first line, the
 * product, period and public IP separated by short dividers on the second, and a right arrow at
 * the trailing edge. The constructor's two flags fix the look for the widget's whole life.
 * isCurrentVPN picks the dot colour and whether a dynamic service's address is shown, and isPress
 * picks the darker outline. The texts come from VPNListRowText, and painting fills the background
 * and strokes the outline.
 */
#include "screens/vpnlist/VPNListItemView.h"

#include "design/divider/VerticalDivider.h"
#include "design/label/CircleView.h"
#include "design/label/IconView.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "screens/vpnlist/VPNListRowText.h"
#include "theme/asset/KELDRIXAsset.h"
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

/// The gap a row leaves between neighbours where no spacing is named.
constexpr int itemDefaultSpacing = 8;
constexpr double itemArrowSize = 14;
constexpr double itemDividerHeight = 10;

// Each divider is a 1-pixel gray 85 vertical line fixed at 10 pixels high.
QWidget *itemDivider(QWidget *parent)
{
    auto *line = new design::VerticalDivider(Color::gray85(), 1, parent);
    line->setFixedHeight(int(itemDividerHeight));
    return line;
}

} // namespace

VPNListItemView::Style VPNListItemView::Style::list()
{
    return { .circleSize = 8,
        .circleColor = Color::gray80(),
        .circleSpacing = 8,
        .spacing = 6,
        .horizontal = 20,
        .vertical = 20,
        .background = Qt::white,
        .cornerRadius = 0 };
}

VPNListItemView::VPNListItemView(
    bool isCurrentVPN, bool isPress, const ServiceModel &data, const Style &style, QWidget *parent)
    : QWidget(parent)
    , m_isCurrentVPN(isCurrentVPN)
    , m_isPress(isPress)
    , m_data(data)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(int(style.circleSpacing));
    // dotColor reads m_isCurrentVPN and m_style, so both must already be set, which the
    // initialiser list does before this body runs.
    m_dot = new design::CircleView(style.circleSize, dotColor(), std::nullopt, this);
    m_subID = new StyledText(design::displayText(data.subID), Font::semiBold16(), Color::gray60(), this);
    m_subID->setWordWrap(false);
    firstLine->addWidget(m_dot, 0, Qt::AlignVCenter);
    firstLine->addWidget(m_subID, 0, Qt::AlignVCenter);
    firstLine->addStretch(1);

    auto *secondLine = new QHBoxLayout;
    secondLine->setSpacing(itemDefaultSpacing);
    auto text = [this](const QString &value) {
        auto *label = new StyledText(value, Font::regular14(), Color::gray75(), this);
        label->setWordWrap(false);
        return label;
    };
    // The product label exists only when the service has a kind; without one m_product stays null
    // and the second line begins with a divider.
    if (data.serviceType) {
        m_product = text(VPNListRowText::product(data));
        secondLine->addWidget(m_product, 0, Qt::AlignVCenter);
    }
    secondLine->addWidget(itemDivider(this), 0, Qt::AlignVCenter);
    m_period = text(VPNListRowText::period(data));
    secondLine->addWidget(m_period, 0, Qt::AlignVCenter);
    secondLine->addWidget(itemDivider(this), 0, Qt::AlignVCenter);
    m_publicIP = text(VPNListRowText::publicIP(data, isCurrentVPN));
    secondLine->addWidget(m_publicIP, 0, Qt::AlignVCenter);
    secondLine->addStretch(1);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(int(style.spacing));
    lines->addLayout(firstLine);
    lines->addLayout(secondLine);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(itemDefaultSpacing);
    // Unlike the ended row, this row is inset on both sides.
    row->setContentsMargins(int(style.horizontal), int(style.vertical), int(style.horizontal), int(style.vertical));
    row->addLayout(lines, 1);
    m_arrow = new design::IconView(theme::KELDRIXAsset::arrowRight.image(), itemArrowSize, Color::gray60(), this);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
}

QColor VPNListItemView::outlineColor() const
{
    // The pressed variant, which the list button also uses for hover, gets gray 60; the resting
    // variant gets gray 85.
    return m_isPress ? Color::gray60() : Color::gray85();
}

QColor VPNListItemView::dotColor() const
{
    // The current VPN's dot always uses the secondary colour; other rows take the style's colour,
    // which is gray 80 in the list style.
    return m_isCurrentVPN ? Color::secondaryMain() : m_style.circleColor;
}

void VPNListItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background is filled as a plain rectangle, whatever the corner radius.
    painter.fillRect(rect(), m_style.background);
    QPen pen(outlineColor(), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // With no brush, only the outline is stroked over the fill.
    painter.setBrush(Qt::NoBrush);
    // The line is centred on the edge of the row, as an outline of its rectangle.
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(edge, m_style.cornerRadius, m_style.cornerRadius);
}

} // namespace kx
