/*
 * Builds the two step guides. GuidePopup chooses the message and the rows of localized step names
 * by kind. It lays the message out above a GuideBox and fills the box with one centred horizontal
 * row per Row. In a row, each non-empty entry becomes a one-line text and each empty entry a small
 * chevron icon. GuideBox paints its own fill and a one-pixel border, rounded or square. The two
 * subclasses only pass their kind, so both share the same layout code.
 */
#include "screens/popup/GuidePopups.h"

#include "design/label/IconView.h"
#include "design/localization/Localization.h"
#include "design/text/StyledText.h"
#include "theme/asset/KELDRIXAsset.h"
#include "theme/token/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace kx {

namespace {

int points(double value)
{
    return int(std::lround(value));
}

QWidget *guideRow(const GuidePopup::Row &items, double iconSize, double iconSpacing, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(iconSpacing));
    for (const QString &name : items) {
        // An empty entry marks a chevron. The triangle image is rendered at 24×24 and shown at
        // iconSize, 6 by default, in gray 60.
        if (name.isEmpty()) {
            layout->addWidget(new design::IconView(theme::KELDRIXAsset::triangleRight.image(QSize(24, 24)), iconSize,
                                  theme::Color::gray60(), row),
                0, Qt::AlignVCenter);
            continue;
        }
        auto *text = new design::StyledText(name, theme::Font::regular14(), theme::Color::gray60(), row);
        // Step names stay on one line, so a long row grows wider instead of wrapping.
        text->setWordWrap(false);
        layout->addWidget(text, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace

GuideBox::GuideBox(const QColor &background, const QColor &border, double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
    , m_border(border)
    , m_radius(cornerRadius)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void GuideBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Antialiasing is used only for rounded corners; square edges on whole pixels stay crisp
    // without it.
    painter.setRenderHint(QPainter::Antialiasing, m_radius > 0);
    // The outline is inset by half a pixel so the one-pixel pen, which is centred on the path,
    // covers whole pixels inside the widget. On a 100×40 box the stroke runs along 0.5 to 99.5.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    if (m_radius > 0)
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    else
        shape.addRect(QRectF(rect()));
    // The fill covers the full rectangle, and the border is drawn over its edge afterwards.
    painter.fillPath(shape, m_background);
    QPen pen(m_border, 1);
    // Flat caps and mitred joins keep square corners sharp when the radius is 0.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (m_radius > 0)
        painter.drawRoundedRect(outline, m_radius, m_radius);
    else
        painter.drawRect(outline);
}

GuidePopup::GuidePopup(Kind kind, const GuidePopupData &data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    const bool sysex = kind == Kind::launchSysex;
    using design::Localization;
    // The empty string is the chevron marker that guideRow looks for.
    const QString chevron;
    // The system-extension guide has three rows: group, re-login, service, then connect, with
    // chevrons after the steps in the first two rows. The reset guide has one row of service,
    // group and retry.
    const QList<Row> rows = sysex
        ? QList<Row> { { Localization::localized("Guide_Group"), chevron, Localization::localized("Guide_Relogin"),
                           chevron },
              { Localization::localized("Guide_Service"), chevron }, { Localization::localized("Guide_Connect") } }
        : QList<Row> { { Localization::localized("Guide_Service"), chevron, Localization::localized("Guide_Group"),
            chevron, Localization::localized("Guide_Retry") } };
    const QString message
        = sysex ? Localization::localized("Popup_Sysex_Enable") : Localization::localized("Popup_Reset_Fail");

    auto *column = new QVBoxLayout(this);
    column->setSpacing(points(data.spacing));
    // The system-extension guide pads the whole view; the reset guide pads inside its box.
    const int outside = sysex ? points(data.horizontal) : 0;
    column->setContentsMargins(outside, 0, outside, 0);

    m_message = new design::StyledText(message, theme::Font::regular14(), theme::Color::gray60(), this);
    m_message->setTextAlignment(Qt::AlignHCenter);
    column->addWidget(m_message);

    // The system-extension box ignores data.color and cornerRadius: its border is always a square
    // gray-75 frame.
    m_box = sysex ? new GuideBox(data.background, theme::Color::gray75(), 0, this)
                  : new GuideBox(data.background, data.color, data.cornerRadius, this);
    auto *inside = new QVBoxLayout(m_box);
    // The reset guide puts 2 points between rows; the system-extension guide stacks them with no
    // gap.
    inside->setSpacing(sysex ? 0 : 2);
    const int padding = sysex ? 0 : points(data.horizontal);
    // data.vertical pads above the first row and below the last, inside the box, for both guides.
    inside->setContentsMargins(padding, points(data.vertical), padding, points(data.vertical));
    for (const Row &items : rows) {
        // Each row is parented to the box, and m_rows keeps them top to bottom for rows().
        QWidget *row = guideRow(items, data.iconSize, data.iconSpacing, m_box);
        m_rows.append(row);
        inside->addWidget(row, 0, Qt::AlignHCenter);
    }
    column->addWidget(m_box);
}

PopupLaunchSysex::PopupLaunchSysex(const GuidePopupData &data, QWidget *parent)
    : GuidePopup(Kind::launchSysex, data, parent)
{ }

PopupVPNResetFail::PopupVPNResetFail(const GuidePopupData &data, QWidget *parent)
    : GuidePopup(Kind::resetFail, data, parent)
{ }

} // namespace kx
