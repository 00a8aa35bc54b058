/*
 * Gives each attribute its type's default, tracks changes by comparing current values against a
 * snapshot, and maps absent text to an invalid QVariant and back.
 */
#include "app/store/ManagedObject.h"

namespace kx {

QVariant EntityDescription::defaultValue(const AttributeDescription &attribute) const
{
    switch (attribute.type) {
    case AttributeType::int32:
        return QVariant(0);
    case AttributeType::boolean:
        return QVariant(false);
    case AttributeType::text:
        break;
    }
    return QVariant();
}

ManagedObject::ManagedObject(const EntityDescription &entity)
    : m_entity(&entity)
{
    for (const auto &attribute : entity.attributes)
        m_values.insert(attribute.name, entity.defaultValue(attribute));
    // Copying after the defaults are filled in means a fresh object starts unchanged by value.
    // Setting no to 5 and back to 0 leaves hasChanges false unless the object is inserted or
    // deleted.
    m_snapshot = m_values;
}

void ManagedObject::setValue(const QString &attribute, const QVariant &value)
{
    m_values.insert(attribute, value);
}

bool ManagedObject::hasChanges() const
{
    return m_isInserted || m_isDeleted || m_values != m_snapshot;
}

std::optional<QString> ManagedObject::text(const QString &attribute) const
{
    const QVariant stored = value(attribute);
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    return stored.toString();
}

void ManagedObject::setText(const QString &attribute, const std::optional<QString> &value)
{
    setValue(attribute, value ? QVariant(*value) : QVariant());
}

} // namespace kx
