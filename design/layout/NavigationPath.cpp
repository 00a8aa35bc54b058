/*
 * Holds the path's values and emits changed after each append, removal or replacement, even one
 * that leaves the list equal.
 */
#include "design/layout/NavigationPath.h"

namespace kx::design {

void NavigationPath::append(const QVariant &value)
{
    m_values.append(value);
    emit changed();
}

void NavigationPath::removeLast(qsizetype k)
{
    // A zero count or an empty list removes nothing, so no signal is sent.
    if (k <= 0 || m_values.isEmpty())
        return;
    // The size is clamped at zero, so asking for more values than there are empties the list.
    m_values.resize(std::max<qsizetype>(0, m_values.size() - k));
    emit changed();
}

void NavigationPath::setValues(const QList<QVariant> &values)
{
    m_values = values;
    emit changed();
}

} // namespace kx::design
