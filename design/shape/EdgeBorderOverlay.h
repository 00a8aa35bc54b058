#pragma once

#include "design/shape/EdgeBorder.h"

#include <QColor>
#include <QWidget>

namespace kx::design {

/// An EdgeBorder laid over a widget, covering its bounds and following its size; it takes no input.
class EdgeBorderOverlay : public QWidget {
    Q_OBJECT
public:
    EdgeBorderOverlay(QWidget *view, EdgeBorder border, const QColor &color);

    const EdgeBorder &border() const { return m_border; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    EdgeBorder m_border;
    QColor m_color;
};

} // namespace kx::design
