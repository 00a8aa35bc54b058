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

/// Where the looks that are larger than their button are shown: a widget over the button in the
/// button's parent, covering the button and the looks' overflow, that lets the pointer through.
class LookStage : public QWidget {
public:
    LookStage(DesignButton *button, QWidget *parent)
        : QWidget(parent)
        , m_button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_button->paintLooks(painter, m_button->pos() - pos());
    }

private:
    DesignButton *m_button;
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
        repaintLooks();
    });
    connect(&m_transition, &QVariantAnimation::finished, this, &DesignButton::settle);
    takeScopeStyle();
}

DesignButton::~DesignButton()
{
    delete m_stage; // with the looks it holds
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
    placeLooks();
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
    QRect reach = rect();
    for (QWidget *look : { static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (look)
            reach |= lookGeometry(look);
    }
    QWidget *parent = parentWidget();
    const bool needsStage = reach != rect() && parent;
    const bool hasStage = m_stage && m_stage->parentWidget() == parent;
    if (needsStage != hasStage || (m_stage && !hasStage)) {
        // Adding or removing a widget beside the button is left to the event loop: this may run
        // while the parent shows or lays out its children.
        if (!m_stagePending) {
            m_stagePending = true;
            QMetaObject::invokeMethod(this, &DesignButton::rebuildStage, Qt::QueuedConnection);
        }
    } else if (m_stage) {
        m_stage->setGeometry(reach.translated(pos()));
        m_stage->setVisible(!isHidden());
    }
    QWidget *host = m_stage && hasStage ? m_stage.data() : this;
    const QPoint offset = host == this ? QPoint() : pos() - m_stage->pos();
    for (QWidget *look : { static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (look && look->parentWidget() == host)
            look->setGeometry(lookGeometry(look).translated(offset));
    }
}

void DesignButton::rebuildStage()
{
    m_stagePending = false;
    QRect reach = rect();
    for (QWidget *look : { static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (look)
            reach |= lookGeometry(look);
    }
    QWidget *parent = parentWidget();
    QWidget *host = this;
    if (reach != rect() && parent) {
        if (!m_stage || m_stage->parentWidget() != parent) {
            QWidget *old = m_stage;
            m_stage = new LookStage(this, parent);
            for (QWidget *look : { static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
                if (look && look->parentWidget() == old)
                    look->setParent(this);
            }
            delete old;
            // Right above the button, under whatever lies above the button.
            m_stage->stackUnder(this);
            stackUnder(m_stage);
        }
        host = m_stage;
    }
    const bool steady = m_transition.state() != QAbstractAnimation::Running;
    for (QWidget *look : { static_cast<QWidget *>(m_press), static_cast<QWidget *>(m_hover) }) {
        if (look && look->parentWidget() != host) {
            look->setParent(host);
            look->setVisible(look == m_shown && steady);
        }
    }
    if (host == this && m_stage)
        delete m_stage;
    placeLooks();
    repaintLooks();
}

void DesignButton::repaintLooks()
{
    update();
    if (m_stage)
        m_stage->update();
}

void DesignButton::paintLook(QPainter &painter, QPoint origin, QWidget *look, double opacity)
{
    if (!look || opacity <= 0)
        return;
    const QRect at = (look == m_label ? m_label->geometry() : lookGeometry(look)).translated(origin);
    const QPixmap picture = look->grab(QRect(QPoint(), at.size()));
    painter.setOpacity(opacity);
    painter.drawPixmap(at.topLeft(), picture);
}

void DesignButton::paintLooks(QPainter &painter, QPoint origin)
{
    // The looks draw themselves while steady. While one fades in over the one before, or while the
    // label is dimmed, they are hidden and drawn here with the painter's opacity.
    if (m_label->isVisible() || (m_shown && m_shown != m_label && m_shown->isVisible()))
        return;
    if (m_basic) {
        paintLook(painter, origin, m_label, m_opacity);
        return;
    }
    paintLook(painter, origin, m_previous, 1.0);
    paintLook(painter, origin, m_shown, m_opacity);
}

void DesignButton::paintEvent(QPaintEvent *)
{
    if (m_stage)
        return; // the stage above draws the looks, overflow included
    QPainter painter(this);
    paintLooks(painter, QPoint());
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
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show || event->type() == QEvent::Hide)
        placeLooks();
    return QAbstractButton::event(event);
}

void DesignButton::moveEvent(QMoveEvent *event)
{
    QAbstractButton::moveEvent(event);
    if (m_stage)
        placeLooks();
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
    repaintLooks();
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
        repaintLooks();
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
    placeLooks();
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
    repaintLooks();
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
