#pragma once

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace kxtest {

/// Watches every `Q_PROPERTY` of an object while it lives, to catch a value a view would
/// never learn of: a setter that stores without telling its `NOTIFY` signal, or tells it
/// before it stores. Each time a notify signal is told, the recorder reads the properties
/// that signal announces; `untold()` then lists every property whose present value is not
/// the one last announced (for a property never announced, its value when watching began).
/// A `CONSTANT` property, or one with no signal, may not change at all.
///
/// Around an action: make the recorder, run the action, check `untold()` is empty (and,
/// so that the case proves something, that `changed()` holds what the action is for).
class PropertyNotifyRecorder : public QObject {
    Q_OBJECT
public:
    explicit PropertyNotifyRecorder(QObject &watched);

    /// "name: start -> now (last told: value)" for every property whose value moved
    /// without its notify signal after it; empty when every change was told.
    QStringList untold() const;
    /// The names of the properties whose value differs from when watching began.
    QStringList changed() const;
    /// Properties the recorder cannot compare (their type has no equality): each would read
    /// as changed every time. A model's properties must all be comparable.
    const QStringList &uncomparable() const { return m_uncomparable; }

private slots:
    void notified();

private:
    QVariant read(int index) const;

    QPointer<QObject> m_watched;
    QList<QMetaProperty> m_properties;
    QVariantList m_start;
    QVariantList m_told;
    QStringList m_uncomparable;
};

} // namespace kxtest
