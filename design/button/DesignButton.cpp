#include "design/button/DesignButton.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace kx::design {

DesignButton::DesignButton(QWidget *label, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    // A hidden label still gives the button its size.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    setSizePolicy(label->sizePolicy());
    setAttribute(Qt::WA_Hover);
    m_shown = label;
    connect(this, &QAbstractButton::pressed, this, &DesignButton::updateLook);
    connect(this, &QAbstractButton::released, this, &DesignButton::updateLook);
}

void DesignButton::clearStyle()
{
    delete m_press;
    delete m_hover;
    if (m_dimming) {
        m_dimming->stop();
        delete m_dimming;
        m_dimming = nullptr;
    }
    m_label->setGraphicsEffect(nullptr); // deletes m_dim
    m_dim = nullptr;
    m_basic.reset();
    m_status.reset();
    m_label->show();
    m_shown = m_label;
}

void DesignButton::setStyle(const BasicButtonStyle &style)
{
    clearStyle();
    m_basic = style;
    m_dim = new QGraphicsOpacityEffect(m_label);
    m_dim->setOpacity(1.0);
    m_label->setGraphicsEffect(m_dim);
    m_dimming = new QPropertyAnimation(m_dim, "opacity", this);
    updateLook();
}

void DesignButton::setStyle(const StatusButtonStyle &style)
{
    clearStyle();
    m_status = style;
    if (style.press) {
        m_press = style.press();
        m_press->setParent(this);
        m_press->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_press->hide();
    }
    if (style.hover) {
        m_hover = style.hover();
        m_hover->setParent(this);
        m_hover->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_hover->hide();
    }
    updateLook();
}

QWidget *DesignButton::shownLook() const
{
    return m_shown;
}

double DesignButton::labelOpacity() const
{
    return m_dim ? m_dim->opacity() : 1.0;
}

QSize DesignButton::sizeHint() const
{
    return layout()->totalSizeHint();
}

void DesignButton::paintEvent(QPaintEvent *)
{
    // The looks are child views; the button itself draws nothing.
}

void DesignButton::enterEvent(QEnterEvent *event)
{
    m_isHover = true;
    updateLook();
    QAbstractButton::enterEvent(event);
}

void DesignButton::leaveEvent(QEvent *event)
{
    m_isHover = false;
    updateLook();
    QAbstractButton::leaveEvent(event);
}

void DesignButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    centre(m_press);
    centre(m_hover);
}

void DesignButton::centre(QWidget *view)
{
    if (!view)
        return;
    // The look keeps its own size, centred on the label; beyond the button it is cut off.
    const QSize size = view->sizeHint().isValid() ? view->sizeHint() : view->size();
    view->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void DesignButton::fadeIn(QWidget *view)
{
    if (!m_status || !m_status->animation || m_status->animation->durationMs() <= 0) {
        view->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0);
    view->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(m_status->animation->durationMs());
    fade->setEasingCurve(m_status->animation->curve);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DesignButton::updateLook()
{
    if (m_basic && m_dim) {
        const double target = isDown() ? BasicButtonStyle::pressedOpacity : 1.0;
        const Animation timing = BasicButtonStyle::pressAnimation();
        m_dimming->stop();
        m_dimming->setStartValue(m_dim->opacity());
        m_dimming->setEndValue(target);
        m_dimming->setDuration(timing.durationMs());
        m_dimming->setEasingCurve(timing.curve);
        m_dimming->start();
        return;
    }
    if (!m_status)
        return;
    // The hover look wins over the press look while the pointer stays on the button.
    QWidget *look = m_label;
    if (m_isHover && m_hover)
        look = m_hover;
    else if (isDown() && m_press)
        look = m_press;
    if (look == m_shown)
        return;
    m_shown = look;
    for (QWidget *view : { m_label, static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (view && view != look)
            view->hide();
    }
    if (look != m_label) {
        m_label->hide(); // still laid out: it keeps the button's size
        centre(look);
        look->raise();
    }
    look->show();
    fadeIn(look);
}

namespace {

template <typename Style> void applyToButtons(QWidget *view, const Style &style)
{
    if (auto *button = qobject_cast<DesignButton *>(view))
        button->setStyle(style);
    for (auto *button : view->findChildren<DesignButton *>())
        button->setStyle(style);
}

} // namespace

void basicButtonStyle(QWidget *view, const BasicButtonStyle &style)
{
    applyToButtons(view, style);
}

void statusButtonStyle(QWidget *view, const StatusButtonStyle &style)
{
    applyToButtons(view, style);
}

} // namespace kx::design
