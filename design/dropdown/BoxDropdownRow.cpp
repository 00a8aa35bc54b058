/*
 * Wraps a drop-down item in a button that draws nothing itself, takes its size and text from the
 * item, and forwards pointer entry and exit to the owner's callback. It announces a selection
 * change to accessibility clients only when the flag actually flips.
 */
#include "design/dropdown/BoxDropdownRow.h"

#include "design/accessibility/DesignAccessible.h"
#include "design/dropdown/BoxDropdownItem.h"

#include <QAccessible>
#include <QVBoxLayout>

namespace kx::design {

BoxDropdownRow::BoxDropdownRow(BoxDropdownItem *item, std::function<void(bool)> hovered, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(item)
    , m_hovered(std::move(hovered))
{
    installDesignAccessibility();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(item);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Text and accessible name are copied once here, so a later change to the item's text does not
    // reach the row.
    setText(item->text());
    setAccessibleName(item->text());
}

void BoxDropdownRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The changed mask carries only the selected bit, which tells clients which state to read
    // again rather than its new value.
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QSize BoxDropdownRow::sizeHint() const
{
    return m_item->sizeHint();
}

void BoxDropdownRow::paintEvent(QPaintEvent *)
{ }

void BoxDropdownRow::enterEvent(QEnterEvent *)
{
    m_hovered(true);
}

void BoxDropdownRow::leaveEvent(QEvent *)
{
    m_hovered(false);
}

} // namespace kx::design
