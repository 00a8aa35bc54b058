#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

class QPainter;

namespace kx::design {

/// Lays out and draws a paragraph with a base font, optional runs in other fonts or colours, extra
/// spacing between lines and vertical padding. The text engine under every text of the library.
class StyledTextLayout {
public:
    struct Run {
        int start = 0;
        int length = 0;
        QFont font;
        std::optional<QColor> color;
    };
    struct Line {
        QRectF rect; ///< relative to the top left of the padded block
        int start = 0;
        int length = 0;
    };

    StyledTextLayout();
    ~StyledTextLayout();
    StyledTextLayout(const StyledTextLayout &) = delete;
    StyledTextLayout &operator=(const StyledTextLayout &) = delete;

    void setText(const QString &text);
    void setBaseFont(const QFont &font);
    void setRuns(const QList<Run> &runs);
    void setLineSpacing(double spacing);
    void setPadding(double top, double bottom);
    /// Every line takes this height (plus spacing) instead of the height of the fonts on it.
    void setUniformLineHeight(std::optional<double> height);
    /// Horizontal alignment of the lines within the block (left, centre or right).
    void setAlignment(Qt::Alignment alignment);
    /// Lines break only at explicit line breaks when off.
    void setWrap(bool wrap);

    const QString &text() const { return m_text; }

    /// Lines for a block at most `maxWidth` wide (unbounded when negative).
    QList<Line> lines(double maxWidth = -1) const;
    /// The padded block's size for at most `maxWidth`.
    QSizeF size(double maxWidth = -1) const;
    /// Draws the block laid out for at most `maxWidth` with its top left at `origin`.
    void draw(QPainter &painter, QPointF origin, double maxWidth, const QColor &color) const;

private:
    void layout(double maxWidth) const;

    QString m_text;
    QFont m_baseFont;
    QList<Run> m_runs;
    double m_lineSpacing = 0;
    double m_topPadding = 0;
    double m_bottomPadding = 0;
    std::optional<double> m_uniformLineHeight;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wrap = true;
    std::unique_ptr<QTextLayout> m_layout;
    mutable double m_laidOutWidth = -2;
    mutable QList<double> m_lineTops;
    mutable double m_blockWidth = 0;
    mutable double m_blockHeight = 0;
};

} // namespace kx::design
