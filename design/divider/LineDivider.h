#pragma once

#include <QColor>
#include <QWidget>

namespace kx::design {

/// A filled horizontal line `height` thick across the offered width.
class LineDivider : public QWidget {
    Q_OBJECT
public:
    LineDivider(const QColor &color, double height, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    double m_height;
};

} // namespace kx::design
