/*
 * Records each readable property an object adds beyond QObject's own: its value when watching
 * starts, and its value read each time its notify signal fires. untold() compares the present
 * value with the last one announced; changed() compares it with the starting one. The constructor
 * connects each distinct notify signal once to notified(), which finds by the sender's signal
 * index which properties that signal covers. Reads go through a QPointer and give an empty
 * QVariant once the watched object is gone.
 */
#include "tests/support/PropertyNotifyRecorder.h"

#include <QDebug>
#include <QMetaMethod>

namespace kxtest {

namespace {

// Renders a value as QDebug prints it, without spaces, for the untold() lines.
QString shown(const QVariant &value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

} // namespace

PropertyNotifyRecorder::PropertyNotifyRecorder(QObject &watched)
    : m_watched(&watched)
{
    const QMetaObject *meta = watched.metaObject();
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("notified()"));
    QList<int> connected;
    // Index 0 is QObject's objectName: not the model's.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable())
            continue;
        m_properties << property;
        if (!property.metaType().isEqualityComparable())
            m_uncomparable << QString::fromLatin1(property.name());
        // One signal may notify several properties; connecting it once keeps notified() from
        // running twice per emit.
        if (property.hasNotifySignal() && !connected.contains(property.notifySignalIndex())) {
            connected << property.notifySignalIndex();
            // A direct connection reads the values during the emit, before the setter goes on, so
            // a value stored after its signal is not recorded.
            connect(&watched, property.notifySignal(), this, slot, Qt::DirectConnection);
        }
    }
    for (int i = 0; i < m_properties.size(); ++i)
        m_start << read(i);
    // Starting the told values at the start values makes a property that was never announced
    // compare with its value when watching began.
    m_told = m_start;
}

QVariant PropertyNotifyRecorder::read(int index) const
{
    return m_watched ? m_properties.at(index).read(m_watched) : QVariant();
}

void PropertyNotifyRecorder::notified()
{
    // This index is in the watched object's meta-object, the same space as notifySignalIndex, so
    // it picks out every property the signal announces.
    const int signal = senderSignalIndex();
    for (int i = 0; i < m_properties.size(); ++i) {
        if (m_properties.at(i).hasNotifySignal() && m_properties.at(i).notifySignalIndex() == signal)
            m_told[i] = read(i);
    }
}

QStringList PropertyNotifyRecorder::untold() const
{
    QStringList out;
    for (int i = 0; i < m_properties.size(); ++i) {
        const QVariant now = read(i);
        if (now == m_told.at(i))
            continue;
        out << QStringLiteral("%1: %2 -> %3 (last told: %4)")
                   .arg(QString::fromLatin1(m_properties.at(i).name()), shown(m_start.at(i)), shown(now),
                       shown(m_told.at(i)));
    }
    return out;
}

QStringList PropertyNotifyRecorder::changed() const
{
    QStringList out;
    for (int i = 0; i < m_properties.size(); ++i) {
        if (read(i) != m_start.at(i))
            out << QString::fromLatin1(m_properties.at(i).name());
    }
    return out;
}

} // namespace kxtest
