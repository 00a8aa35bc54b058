/*
 * Wraps a QTextLayout with a cache keyed on the width last laid out. Each setter resets
 * m_laidOutWidth to -2, a value that layout never records, so the next lines, size or draw call
 * lays the text out again. layout places each line itself, adds the spacing between lines, and
 * records the block's widest line and its padded height. lines then aligns each line within that
 * width, and draw paints each line at its computed place.
 */
#include "design/text/StyledTextLayout.h"

#include <QPainter>
#include <QTextCharFormat>
#include <QTextOption>

#include <cmath>

namespace kx::design {

namespace {

// Stands for "no limit": lines get this width when wrapping is off or the width asked for is
// negative.
constexpr double unbounded = 1e7;

} // namespace

StyledTextLayout::StyledTextLayout()
    : m_layout(std::make_unique<QTextLayout>())
{
}

StyledTextLayout::~StyledTextLayout() = default;

void StyledTextLayout::setText(const QString &text)
{
    m_text = text;
    QString shown = text;
    // Each newline becomes a Unicode line separator, at which QTextLayout breaks the line. m_text
    // keeps the text as it was given.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout->setText(shown);
    m_laidOutWidth = -2;
}

void StyledTextLayout::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    m_layout->setFont(font);
    m_laidOutWidth = -2;
}

void StyledTextLayout::setRuns(const QList<Run> &runs)
{
    m_runs = runs;
    QList<QTextLayout::FormatRange> formats;
    for (const auto &run : runs) {
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        range.format.setFont(run.font, QTextCharFormat::FontPropertiesAll);
        if (run.color)
            range.format.setForeground(*run.color);
        formats.append(range);
    }
    m_layout->setFormats(formats);
    m_laidOutWidth = -2;
}

void StyledTextLayout::setLineSpacing(double spacing)
{
    m_lineSpacing = spacing;
    m_laidOutWidth = -2;
}

void StyledTextLayout::setPadding(double top, double bottom)
{
    m_topPadding = top;
    m_bottomPadding = bottom;
    m_laidOutWidth = -2;
}

void StyledTextLayout::setUniformLineHeight(std::optional<double> height)
{
    m_uniformLineHeight = height;
    m_laidOutWidth = -2;
}

void StyledTextLayout::setAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept, since those are the only ones lines tests.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    m_laidOutWidth = -2;
}

void StyledTextLayout::setWrap(bool wrap)
{
    m_wrap = wrap;
    m_laidOutWidth = -2;
}

void StyledTextLayout::layout(double maxWidth) const
{
    // A negative width and wrapping turned off both lay out against the unbounded width. Lines
    // then break only at explicit breaks, and both cases share one cache key.
    if (maxWidth < 0 || !m_wrap)
        maxWidth = unbounded;
    if (m_laidOutWidth == maxWidth)
        return;
    m_laidOutWidth = maxWidth;

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The engine always aligns left; lines applies the alignment itself against the block's width.
    option.setAlignment(Qt::AlignLeft);
    option.setUseDesignMetrics(true);
    m_layout->setTextOption(option);
    m_layout->clearLayout();
    m_lineTops.clear();
    m_blockWidth = 0;
    double y = m_topPadding;
    int count = 0;
    if (!m_text.isEmpty()) {
        m_layout->beginLayout();
        for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(maxWidth);
            if (count > 0)
                y += m_lineSpacing;
            // QTextLine keeps positions in 1/64 pixel: the exact tops are kept here.
            line.setPosition(QPointF(0, y));
            m_lineTops.append(y);
            // With top padding 3, a uniform height of 18 and spacing 6, the line tops are 3, 27
            // and 51.
            y += m_uniformLineHeight ? *m_uniformLineHeight : line.height();
            m_blockWidth = std::max(m_blockWidth, line.naturalTextWidth());
            ++count;
        }
        m_layout->endLayout();
    }
    // An empty text still takes both paddings: its block is zero wide and as high as the top and
    // bottom padding together.
    m_blockHeight = y + m_bottomPadding;
}

QList<StyledTextLayout::Line> StyledTextLayout::lines(double maxWidth) const
{
    layout(maxWidth);
    QList<Line> result;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const double height = m_uniformLineHeight ? *m_uniformLineHeight : line.height();
        const double width = line.naturalTextWidth();
        double x = 0;
        if (m_alignment & Qt::AlignHCenter)
            x = (m_blockWidth - width) / 2;
        else if (m_alignment & Qt::AlignRight)
            x = m_blockWidth - width;
        result.append({QRectF(x, m_lineTops[i], width, height), line.textStart(), line.textLength()});
    }
    return result;
}

QSizeF StyledTextLayout::size(double maxWidth) const
{
    layout(maxWidth);
    return QSizeF(m_blockWidth, m_blockHeight);
}

void StyledTextLayout::draw(QPainter &painter, QPointF origin, double maxWidth, const QColor &color) const
{
    const QList<Line> placed = lines(maxWidth);
    painter.save();
    painter.setPen(color);
    for (int i = 0; i < placed.size(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // A uniform line keeps the glyphs of its fonts centred in the line's height.
        double top = placed[i].rect.top();
        if (m_uniformLineHeight)
            top += (*m_uniformLineHeight - line.height()) / 2;
        // QTextLine::draw adds the line's own position, so that position is subtracted here and
        // the line is drawn at its computed rectangle.
        line.draw(&painter, origin + QPointF(placed[i].rect.x() - line.x(), top - line.y()));
    }
    painter.restore();
}

} // namespace kx::design
