#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace kx::design {

/// A drop shadow: colour, blur radius and offset, in points.
struct ShadowData {
    QColor color;
    double radius = 0;
    double x = 0;
    double y = 0;

    friend bool operator==(const ShadowData &, const ShadowData &) = default;
};

/// Paints a view's drop shadow from behind it: a widget of its own, kept directly under the view in
/// the view's parent, that follows the view's place, size and visibility. It blurs the view's shape
/// exactly as QGraphicsDropShadowEffect does, but uses no graphics effect, so the view and everything
/// inside it (buttons that fade, other shadows) draw as they would without a shadow. A view without
/// a parent shows its shadow once it is put into one.
class DropShadow : public QWidget {
    Q_OBJECT
public:
    DropShadow(QWidget *view, const ShadowData &data);
    ~DropShadow() override;

    QWidget *view() const { return m_view; }
    const ShadowData &data() const { return m_data; }
    void setData(const ShadowData &data);
    /// Draws the shadow anew from the view's current look (it is redrawn by itself when the view
    /// is shown or resized).
    void refresh();

    /// The shadow of a picture with alpha, as QGraphicsDropShadowEffect draws it behind the picture;
    /// `origin` receives where the shadow's top left lies relative to the picture's.
    static QImage shadowOf(const QImage &picture, const ShadowData &data, QPoint *origin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_view;
    ShadowData m_data;
    QImage m_shadow;
    QPoint m_origin; ///< top left of m_shadow in the view's coordinates
    bool m_refreshing = false;
};

/// Draws the shadow behind the widget. A second call replaces the widget's shadow.
DropShadow *shadow(QWidget *view, const ShadowData &data);

} // namespace kx::design
