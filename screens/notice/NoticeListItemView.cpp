/*
 * Draws one notice row: a one-line title, a "New" badge while the registration date is under a
 * week before `now`, and the formatted date below. The row paints its own background and a 1-pixel
 * outline whose colour depends on the pressed flag. On every resize the title is cut again to the
 * row's width, less the padding and the badge when shown.
 */
#include "screens/notice/NoticeListItemView.h"

#include "design/format/DateTextFormatting.h"
#include "design/text/DisplayText.h"
#include "design/text/StyledText.h"
#include "theme/asset/AssetImageView.h"
#include "theme/token/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kx {

using design::DateTextFormatting;
using design::StyledText;
using theme::Color;
using theme::Font;

namespace {

constexpr int noticeTitleBadgeGap = 8;

/// The title on one line, cut to what is shown: line breaks inside the server's text read as spaces.
QString noticeOneLine(const QString &serverTitle)
{
    QString title = design::displayText(serverTitle);
    // Example: "A\r\nB" becomes "A  B", with two spaces, because each break character is replaced
    // on its own.
    return title.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

// Uses the default style and the current time; the longer constructor lets a caller fix both.
NoticeListItemView::NoticeListItemView(const NoticeModel &data, bool isPress, QWidget *parent)
    : NoticeListItemView(data, isPress, Style(), QDateTime::currentDateTime(), parent)
{ }

NoticeListItemView::NoticeListItemView(
    const NoticeModel &data, bool isPress, const Style &style, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_isPress(isPress)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(noticeTitleBadgeGap);
    m_title = new StyledText(noticeOneLine(data.title), Font::semiBold16(), Color::gray60(), this);
    m_title->setWordWrap(false);
    // The title gives way to the badge: it is cut to the room that is left.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    titleLine->addWidget(m_title, 1, Qt::AlignVCenter);
    // The week is measured against `now`, so the badge is decided once at construction, not on
    // each repaint.
    if (!DateTextFormatting::isPassWeek(data.registDate, now)) {
        m_new = theme::AssetImageView::decorative(theme::KELDRIXAsset::new_, this);
        m_new->setFixedSize(int(style.newSize), int(style.newSize));
        titleLine->addWidget(m_new, 0, Qt::AlignVCenter);
    }

    m_date = new StyledText(
        DateTextFormatting::convertHyhpenDate(data.registDate), Font::regular14(), Color::gray75(), this);
    m_date->setWordWrap(false);

    auto *lines = new QVBoxLayout(this);
    lines->setSpacing(int(style.spacing));
    lines->setContentsMargins(int(style.horizontal), int(style.vertical), int(style.horizontal), int(style.vertical));
    lines->addLayout(titleLine);
    lines->addWidget(m_date, 0, Qt::AlignLeft);
}

QColor NoticeListItemView::outlineColor() const
{
    return m_isPress ? Color::gray60() : Color::gray85();
}

void NoticeListItemView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideTitle();
}

void NoticeListItemView::elideTitle()
{
    // Example: a width of 400 with horizontal 20 leaves 360; with the badge it leaves 360 − 16 − 8
    // = 336.
    double room = width() - 2 * m_style.horizontal;
    if (m_new)
        room -= m_style.newSize + noticeTitleBadgeGap;
    QFont font = Font::semiBold16().font();
    // Measured with the font's kerning value as absolute letter spacing, so the cut follows the
    // width the text takes when drawn.
    font.setLetterSpacing(QFont::AbsoluteSpacing, Font::semiBold16().kerning);
    // A negative room, on a very narrow row, is clamped to 0.
    m_title->setText(QFontMetricsF(font).elidedText(noticeOneLine(m_data.title), Qt::ElideRight, std::max(0.0, room)));
}

void NoticeListItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_style.background);
    QPen pen(outlineColor(), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole line inside
    // the widget. Example: a 100×50 row is outlined from (0.5, 0.5) to (99.5, 49.5).
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kx
