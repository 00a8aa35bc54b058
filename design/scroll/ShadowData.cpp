#include "design/scroll/ShadowData.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace kx::design {

QGraphicsDropShadowEffect *shadow(QWidget *view, const ShadowData &data)
{
    auto *effect = new QGraphicsDropShadowEffect(view);
    effect->setColor(data.color);
    effect->setBlurRadius(data.radius);
    effect->setOffset(data.x, data.y);
    view->setGraphicsEffect(effect);
    return effect;
}

} // namespace kx::design
