#pragma once

#include "design/shape/RoundedCorner.h"

#include <QObject>

class QWidget;

namespace kx::design {

/// Clips a widget (and its children) to a RoundedCorner of its bounds, following its size.
/// Widget masks are whole pixels: the curve is not antialiased. The library's own components paint
/// their clipped backgrounds antialiased instead.
class CornerRadiusClip : public QObject {
    Q_OBJECT
public:
    CornerRadiusClip(QWidget *view, RoundedCorner shape);

    const RoundedCorner &shape() const { return m_shape; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QWidget *m_view;
    RoundedCorner m_shape;
};

} // namespace kx::design
