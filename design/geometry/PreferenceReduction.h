#pragma once

#include <QList>

namespace kx::design {

/// The value an ancestor sees when the views of its subtree report `reports` under Key.
template <typename Key>
typename Key::Value reducePreference(const QList<typename Key::Value> &reports)
{
    auto value = Key::defaultValue();
    for (const auto &report : reports)
        Key::reduce(value, report);
    return value;
}

} // namespace kx::design
