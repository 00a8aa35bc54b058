#pragma once

#include "design/text/StyledTextLayout.h"

#include <QColor>
#include <QWidget>

namespace kx::design {

/// A widget that shows one StyledTextLayout: natural size, wrapping to the width it gets, lines placed
/// by the layout. Texts with runs in several styles derive from it.
class TextBlock : public QWidget {
    Q_OBJECT
public:
    explicit TextBlock(QWidget *parent = nullptr);

    /// The laid-out lines, in widget coordinates.
    QList<QRectF> lineRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    StyledTextLayout &textLayout() { return m_layout; }
    void setBaseColor(const QColor &color) { m_color = color; }
    /// Call after changing the layout.
    void relayout();
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF blockOrigin() const;

    StyledTextLayout m_layout;
    QColor m_color = Qt::black;
};

} // namespace kx::design
