#pragma once

#include <QColor>
#include <QWidget>

namespace kx::design {

/// A dashed horizontal line (4 points drawn, 4 points gap) across the offered width, `height` thick,
/// centred on the line 0.5 points below the top.
class DashDivider : public QWidget {
    Q_OBJECT
public:
    DashDivider(const QColor &color, double height, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_height;
};

} // namespace kx::design
