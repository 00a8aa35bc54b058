#include "design/button/DesignButton.h"

#include "design/accessibility/DesignAccessible.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetItem>
#include <variant>

namespace kx::design {

namespace {

/// The style given to a view by basicButtonStyle()/statusButtonStyle(), kept on the view so that
/// buttons put into it later take it too.
class ButtonStyleScope : public QObject {
public:
    using Style = std::variant<BasicButtonStyle, StatusButtonStyle>;

    ButtonStyleScope(QWidget *view, Style style)
        : QObject(view)
        , style(std::move(style))
    { }

    static ButtonStyleScope *on(QObject *view)
    {
        for (QObject *child : view->children()) {
            if (auto *scope = dynamic_cast<ButtonStyleScope *>(child))
                return scope;
        }
        return nullptr;
    }

    /// The scope of the nearest ancestor of `button` that has one.
    static ButtonStyleScope *nearest(const QWidget *button)
    {
        for (QWidget *view = button->parentWidget(); view; view = view->parentWidget()) {
            if (auto *scope = on(view))
                return scope;
        }
        return nullptr;
    }

    Style style;
};

} // namespace

struct ButtonStyleScopeAccess {
    static void apply(DesignButton *button, QObject *scope, const ButtonStyleScope::Style &style)
    {
        std::visit([button](const auto &s) { button->setStyle(s); }, style);
        button->m_styledDirectly = false;
        button->m_scope = scope;
    }
};

DesignButton::DesignButton(QWidget *label, QWidget *parent)
    : QAbstractButton(parent)
    , m_label(label)
{
    installDesignAccessibility();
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
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(&m_transition, &QVariantAnimation::finished, this, &DesignButton::settle);
    takeScopeStyle();
}

void DesignButton::clearStyle()
{
    m_transition.stop();
    delete m_press;
    delete m_hover;
    m_basic.reset();
    m_status.reset();
    m_previous = nullptr;
    m_opacity = 1.0;
    m_shown = m_label;
    m_label->show();
    update();
}

void DesignButton::setStyle(const BasicButtonStyle &style)
{
    clearStyle();
    m_basic = style;
    m_styledDirectly = true;
    m_scope = nullptr;
    updateLook();
}

QWidget *DesignButton::adoptLook(const StatusButtonStyle::Look &make)
{
    if (!make)
        return nullptr;
    QWidget *look = make();
    if (!look)
        return nullptr;
    look->setParent(this);
    look->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Measured while hidden too (lookGeometry).
    QSizePolicy policy = look->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    look->setSizePolicy(policy);
    look->hide();
    return look;
}

void DesignButton::setStyle(const StatusButtonStyle &style)
{
    clearStyle();
    m_status = style;
    m_styledDirectly = true;
    m_scope = nullptr;
    m_press = adoptLook(style.press);
    m_hover = adoptLook(style.hover);
    placeLooks();
    updateLook();
}

void DesignButton::takeScopeStyle()
{
    if (m_styledDirectly)
        return;
    ButtonStyleScope *scope = ButtonStyleScope::nearest(this);
    if (!scope || scope == m_scope)
        return;
    ButtonStyleScopeAccess::apply(this, scope, scope->style);
}

QWidget *DesignButton::shownLook() const
{
    return m_shown;
}

double DesignButton::labelOpacity() const
{
    return m_basic ? m_opacity : 1.0;
}

QSize DesignButton::sizeHint() const
{
    return layout()->totalSizeHint();
}

QSize DesignButton::minimumSizeHint() const
{
    return layout()->totalMinimumSize();
}

QRect DesignButton::lookGeometry(QWidget *look) const
{
    if (!look)
        return {};
    if (look == m_label)
        return m_label->geometry();
    // The look takes the button's size, within what it allows; it grows beyond the button only
    // where it asks for more room, and stays centred on the button.
    const QWidgetItem item(look);
    QSize room = size().boundedTo(item.maximumSize()).expandedTo(item.minimumSize());
    if (item.hasHeightForWidth())
        room.setHeight(std::max(room.height(), item.heightForWidth(room.width())));
    return QRect(QPoint((width() - room.width()) / 2, (height() - room.height()) / 2), room);
}

void DesignButton::placeLooks()
{
    for (QWidget *look : { static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (look)
            look->setGeometry(lookGeometry(look));
    }
}

void DesignButton::paintLook(QPainter &painter, QWidget *look, double opacity)
{
    if (!look || opacity <= 0)
        return;
    const QRect at = look == m_label ? m_label->geometry() : lookGeometry(look);
    const QPixmap picture = look->grab(QRect(QPoint(), at.size()));
    painter.setOpacity(opacity);
    painter.drawPixmap(at.topLeft(), picture);
}

void DesignButton::paintEvent(QPaintEvent *)
{
    // The looks draw themselves while steady. While one fades in over the one before, or while the
    // label is dimmed, they are hidden and drawn here with the painter's opacity.
    if (m_label->isVisible() || (m_shown && m_shown != m_label && m_shown->isVisible()))
        return;
    QPainter painter(this);
    if (m_basic) {
        paintLook(painter, m_label, m_opacity);
        return;
    }
    paintLook(painter, m_previous, 1.0);
    paintLook(painter, m_shown, m_opacity);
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
    placeLooks();
}

bool DesignButton::event(QEvent *event)
{
    // Buttons put into a styled view after the style was given take it when they move or show.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        takeScopeStyle();
    return QAbstractButton::event(event);
}

void DesignButton::settle()
{
    // The transition is over: the final look draws itself again, the others stay hidden.
    m_previous = nullptr;
    if (m_basic && m_opacity < 1.0)
        return; // dimmed while pressed: still painted by the button
    m_opacity = 1.0;
    for (QWidget *view : { m_label, static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (view)
            view->setVisible(view == m_shown);
    }
    update();
}

void DesignButton::updateLook()
{
    if (m_basic) {
        const double target = isDown() ? BasicButtonStyle::pressedOpacity : 1.0;
        const Animation timing = BasicButtonStyle::pressAnimation();
        if (m_transition.state() != QAbstractAnimation::Running && m_opacity == target)
            return;
        m_transition.stop();
        m_label->hide(); // painted by the button until it is back at full opacity
        m_transition.setStartValue(m_opacity);
        m_transition.setEndValue(target);
        m_transition.setDuration(std::max(1, timing.durationMs()));
        m_transition.setEasingCurve(timing.curve);
        m_transition.start();
        update();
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
    const int duration = m_status->animation ? m_status->animation->durationMs() : 0;
    // The new look fades in over what is drawn now, which stays until the fade ends: the button
    // never shows less than one whole look. A fade that is cut short starts from the mix drawn now.
    QWidget *under = m_transition.state() == QAbstractAnimation::Running && m_opacity < 0.5 && m_previous
        ? m_previous.data()
        : m_shown;
    m_transition.stop();
    m_shown = look;
    if (look != m_label)
        look->setGeometry(lookGeometry(look));
    if (duration <= 0 || under == look) {
        settle();
        return;
    }
    m_previous = under;
    for (QWidget *view : { m_label, static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (view)
            view->hide();
    }
    m_opacity = 0.0;
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    m_transition.setDuration(duration);
    m_transition.setEasingCurve(m_status->animation->curve);
    m_transition.start();
    update();
}

namespace {

template <typename Style> void applyToButtons(QWidget *view, const Style &style)
{
    delete ButtonStyleScope::on(view);
    auto *scope = new ButtonStyleScope(view, style);
    QList<DesignButton *> buttons = view->findChildren<DesignButton *>();
    if (auto *button = qobject_cast<DesignButton *>(view))
        buttons.prepend(button);
    for (DesignButton *button : buttons)
        ButtonStyleScopeAccess::apply(button, scope, scope->style);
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
