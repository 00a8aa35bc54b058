#pragma once

#include <QList>
#include <QObject>
#include <QVariant>

namespace kx::design {

/// The values a navigation stack shows above its root, bottom first: the stack shows one
/// destination screen per value. Owned by whoever drives the navigation; the stack
/// follows every change and writes back the screens it pops itself.
class NavigationPath : public QObject {
    Q_OBJECT
public:
    explicit NavigationPath(QObject *parent = nullptr)
        : QObject(parent)
    { }

    const QList<QVariant> &values() const { return m_values; }
    qsizetype count() const { return m_values.size(); }
    bool isEmpty() const { return m_values.isEmpty(); }

    void append(const QVariant &value);
    /// Drops the last `k` values (all when there are fewer).
    void removeLast(qsizetype k = 1);
    void setValues(const QList<QVariant> &values);

signals:
    void changed();

private:
    QList<QVariant> m_values;
};

} // namespace kx::design
