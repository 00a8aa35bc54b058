#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <optional>

namespace kx::design {

/// An image fitted with its aspect ratio kept into a fixed square, centred; with a tint it is drawn
/// as a template (only its shape, filled with the tint).
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(const QImage &image, double size, std::optional<QColor> tint, QWidget *parent = nullptr);

    double side() const { return m_size; }
    std::optional<QColor> tint() const { return m_tint; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    double m_size;
    std::optional<QColor> m_tint;
};

} // namespace kx::design
