#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <vector>

namespace kx {

/// The kinds of attribute the local store keeps.
enum class AttributeType { text, int32, boolean };

struct AttributeDescription {
    QString name;
    AttributeType type;
};

/// One entity of the data model: its name (also its table's) and attributes.
struct EntityDescription {
    QString name;
    std::vector<AttributeDescription> attributes;

    /// The value of a never-written attribute: no text, 0, false.
    QVariant defaultValue(const AttributeDescription &attribute) const;
};

class CoreDataStore;

/// An object of the local store, owned by one store's unit of work. Its
/// changes are that store's alone until the store saves them.
class ManagedObject {
public:
    explicit ManagedObject(const EntityDescription &entity);
    virtual ~ManagedObject() = default;
    ManagedObject(const ManagedObject &) = delete;
    ManagedObject &operator=(const ManagedObject &) = delete;

    const EntityDescription &entity() const { return *m_entity; }
    /// An attribute's value; an invalid QVariant for an absent text.
    QVariant value(const QString &attribute) const { return m_values.value(attribute); }
    void setValue(const QString &attribute, const QVariant &value);

    /// True while the object holds changes its store has not saved.
    bool hasChanges() const;

protected:
    std::optional<QString> text(const QString &attribute) const;
    void setText(const QString &attribute, const std::optional<QString> &value);

private:
    friend class CoreDataStore;

    const EntityDescription *m_entity;
    QVariantMap m_values;
    /// The values as last read from or written to the file.
    QVariantMap m_snapshot;
    qint64 m_rowID = 0; // 0 until the object is in the file
    bool m_isInserted = false;
    bool m_isDeleted = false;
};

} // namespace kx
