/*
 * Gives the design components accessibility through a factory Qt asks for an interface per object:
 * each known component class gets a ComponentAccessible with a fixed role and a widget to take its
 * name from. The name is the accessible name if set, else visibleText of that widget; state is
 * read from the component, and the press or toggle action clicks a button or sends a synthetic
 * tap. installDesignAccessibility registers the factory once, and visibleText gathers the
 * non-hidden texts of a widget tree.
 */
#include "design/accessibility/DesignAccessible.h"

#include "design/button/DesignButton.h"
#include "design/dropdown/BoxDropdownRow.h"
#include "design/tabbar/TabBarItem.h"
#include "design/text/StyledText.h"
#include "design/toggle/OutlineCircleToggle.h"
#include "design/toggle/SquareCheckbox.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

namespace kx::design {

namespace {

/// Whether `view` is shown inside `root` (no widget on the way is explicitly hidden).
bool shownWithin(const QWidget *view, const QWidget *root)
{
    // Stops at root without testing it, so only widgets explicitly hidden between the two count; a
    // view outside root is checked up to the top.
    for (const QWidget *w = view; w && w != root; w = w->parentWidget()) {
        if (w->isHidden())
            return false;
    }
    return true;
}

/// The button a component is drawn in, if any.
const DesignButton *enclosingButton(const QWidget *view)
{
    // Starts at the parent, so a button never counts as enclosing itself.
    for (const QWidget *w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto *button = qobject_cast<const DesignButton *>(w))
            return button;
    }
    return nullptr;
}

/// A tap at the widget's centre, for components that act on the pointer.
void tap(QWidget *widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The release reports no button held, since the left button has just gone up.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class ComponentAccessible : public QAccessibleWidget {
public:
    ComponentAccessible(QWidget *widget, QAccessible::Role role, const QWidget *textSource)
        : QAccessibleWidget(widget, role)
        , m_textSource(textSource)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (!widget()->accessibleName().isEmpty())
                return widget()->accessibleName();
            // A toggle has no text source, so it has no name unless an accessible name is set.
            return m_textSource ? visibleText(m_textSource) : QString();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto *button = qobject_cast<DesignButton *>(widget())) {
            s.pressed = button->isDown();
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
        } else if (auto *toggle = qobject_cast<OutlineCircleToggle *>(widget())) {
            s.checkable = true;
            s.checked = toggle->isOn();
        } else if (auto *box = qobject_cast<SquareCheckbox *>(widget())) {
            s.checkable = true;
            // A box that a checkable button holds draws a mark in both states (grey when
            // cleared): the button knows the state. A lone box is set when it shows a mark.
            const DesignButton *holder = enclosingButton(box);
            // Example: a box inside an unchecked checkable button reports unchecked even though it
            // draws a grey mark; outside such a button it reports checked exactly when it has an
            // icon.
            s.checked = holder && holder->isCheckable() ? holder->isChecked() : box->data().icon.has_value();
        } else if (auto *item = qobject_cast<TabBarItem *>(widget())) {
            s.selectable = true;
            s.selected = item->isSelect();
        } else if (auto *row = qobject_cast<BoxDropdownRow *>(widget())) {
            s.selectable = true;
            s.selected = row->isSelected();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<SquareCheckbox *>(widget()) || role() == QAccessible::StaticText)
            return names; // drawn state or text only: the caller's row acts on it
        // Checkbox roles get the toggle action and every other role the press action, placed first
        // in the list.
        names.prepend(role() == QAccessible::CheckBox ? toggleAction() : pressAction());
        return names;
    }

    void doAction(const QString &name) override
    {
        // A disabled component ignores every action, the base ones included.
        if (!widget()->isEnabled())
            return;
        if (name == pressAction() || name == toggleAction()) {
            // A row of a list is picked through the same signal as by the pointer.
            if (auto *button = qobject_cast<QAbstractButton *>(widget()))
                button->click();
            else
                tap(widget());
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    const QWidget *m_textSource;
};

QAccessibleInterface *componentFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Matches the exact class name Qt passes; a button takes its name from its label, while the
    // checkbox, tab, row and styled text read their own texts.
    if (className == QLatin1String(DesignButton::staticMetaObject.className()))
        return new ComponentAccessible(widget, QAccessible::Button, static_cast<DesignButton *>(widget)->label());
    if (className == QLatin1String(OutlineCircleToggle::staticMetaObject.className()))
        return new ComponentAccessible(widget, QAccessible::CheckBox, nullptr);
    if (className == QLatin1String(SquareCheckbox::staticMetaObject.className()))
        return new ComponentAccessible(widget, QAccessible::CheckBox, widget);
    if (className == QLatin1String(TabBarItem::staticMetaObject.className()))
        return new ComponentAccessible(widget, QAccessible::PageTab, widget);
    if (className == QLatin1String(BoxDropdownRow::staticMetaObject.className()))
        return new ComponentAccessible(widget, QAccessible::ListItem, widget);
    // A painted text reads as the text it shows (a status, an address, a running time).
    if (className == QLatin1String(StyledText::staticMetaObject.className()))
        return new ComponentAccessible(widget, QAccessible::StaticText, widget);
    return nullptr;
}

} // namespace

void installDesignAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(componentFactory);
        return true;
    }();
    // The static's initializer runs once even with concurrent callers, so repeated calls never
    // install the factory twice.
    Q_UNUSED(installed);
}

QString visibleText(const QWidget *view)
{
    if (!view)
        return {};
    QStringList texts;
    auto add = [&](const QWidget *w, const QString &text) {
        if (!text.trimmed().isEmpty() && shownWithin(w, view))
            texts << text.simplified();
    };
    // The view's own text comes first, then its descendants' in findChildren order; blank texts
    // are dropped and whitespace runs collapse, so "  Connect\n now " becomes "Connect now".
    if (auto *text = qobject_cast<const StyledText *>(view))
        add(view, text->text());
    if (auto *label = qobject_cast<const QLabel *>(view))
        add(view, label->text());
    for (const QWidget *child : view->findChildren<QWidget *>()) {
        if (auto *text = qobject_cast<const StyledText *>(child))
            add(child, text->text());
        else if (auto *label = qobject_cast<const QLabel *>(child))
            add(child, label->text());
    }
    return texts.join(QLatin1Char(' '));
}

} // namespace kx::design
