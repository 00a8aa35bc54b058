#pragma once

#include "design/font/FontData.h"
#include "design/text/StyledTextLayout.h"

#include <QColor>
#include <QWidget>

namespace kx::design {

/// A text drawn in a FontData style: the style's face at its fixed size, its kerning, and lines that
/// stand exactly `lineHeight` apart with half the difference to the face's natural height above the
/// first line and below the last, so that each line takes `lineHeight`.
class StyledText : public QWidget {
    Q_OBJECT
public:
    explicit StyledText(QWidget *parent = nullptr);
    StyledText(const QString &text, const FontData &style, const QColor &color = Qt::black, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setFontStyle(const FontData &style);
    /// The text's colour.
    void setForeground(const QColor &color);
    /// Alignment of the lines of a multi-line text (left, centre or right).
    void setTextAlignment(Qt::Alignment alignment);
    /// Off: the text keeps its natural width and breaks only at explicit line breaks.
    void setWordWrap(bool wrap);

    QString text() const { return m_layout.text(); }
    const FontData &fontStyle() const { return m_style; }
    QColor foreground() const { return m_color; }

    /// The laid-out lines, in widget coordinates.
    QList<QRectF> lineRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    QPointF blockOrigin() const;

    StyledTextLayout m_layout;
    FontData m_style;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_wrap = true;
};

} // namespace kx::design
