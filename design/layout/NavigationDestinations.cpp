/*
 * Keeps one registry per view, as the view's direct child, that maps metatype ids to builders.
 * Adding a builder for a type that already has one replaces it. build() picks the builder by the
 * value's own type and returns null when none is stored.
 */
#include "design/layout/NavigationDestinations.h"

namespace kx::design {

NavigationDestinations *NavigationDestinations::of(QWidget *view)
{
    if (auto *existing = view->findChild<NavigationDestinations *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new NavigationDestinations(view);
}

void NavigationDestinations::add(QMetaType type, Builder builder)
{
    m_builders.insert(type.id(), std::move(builder));
}

QWidget *NavigationDestinations::build(const QVariant &value) const
{
    const auto it = m_builders.find(value.metaType().id());
    return it == m_builders.end() ? nullptr : (*it)(value);
}

} // namespace kx::design
