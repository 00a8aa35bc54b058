/*
 * A cover widget that fills its whole parent with one colour and centres the dot indicator between
 * padded margins. It starts hidden and follows the parent's resizes through an event filter.
 */
#include "screens/backdrop/ScreenLoadingCover.h"

#include "screens/common/DotIndicator.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kx {

namespace {
/// Room above and below the indicator.
constexpr int indicatorPadding = 16;
} // namespace

ScreenLoadingCover::ScreenLoadingCover(const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
    , m_indicator(new DotIndicator)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, indicatorPadding, 0, indicatorPadding);
    layout->addWidget(m_indicator, 0, Qt::AlignCenter);
    // Without a parent at construction no filter is installed, so only follow() sizes the cover
    // later.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    hide();
}

void ScreenLoadingCover::follow(bool show)
{
    setVisible(show);
    if (show) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
        // Raising puts the cover above siblings created after it, so it takes their clicks.
        raise();
    }
}

void ScreenLoadingCover::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_background);
}

bool ScreenLoadingCover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base filter lets the resize through, so the parent handles it as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace kx
