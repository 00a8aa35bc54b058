#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace kx::design {

/// The screens a view offers for navigation values, by the values' type. A view
/// registers them on itself; the navigation stack that holds the view builds a screen
/// from them for each value pushed onto its path.
class NavigationDestinations : public QObject {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(const QVariant &value)>;

    /// The registry of `view`, made on first use.
    static NavigationDestinations *of(QWidget *view);

    void add(QMetaType type, Builder builder);
    template <typename T, typename Make> void add(Make make)
    {
        add(QMetaType::fromType<T>(), [make](const QVariant &value) -> QWidget * { return make(value.value<T>()); });
    }

    bool handles(QMetaType type) const { return m_builders.contains(type.id()); }
    /// A new screen for `value`; null when no builder takes its type.
    QWidget *build(const QVariant &value) const;

private:
    explicit NavigationDestinations(QObject *parent)
        : QObject(parent)
    { }

    QHash<int, Builder> m_builders;
};

} // namespace kx::design
