#pragma once

#include <QColor>
#include <QWidget>

namespace kx::design {

/// A filled vertical line `width` thick down the offered height.
class VerticalDivider : public QWidget {
    Q_OBJECT
public:
    VerticalDivider(const QColor &color, double width, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_width;
};

} // namespace kx::design
