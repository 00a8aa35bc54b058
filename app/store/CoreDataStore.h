#pragma once

#include "app/store/ManagedObject.h"
#include "app/store/PersistentContainer.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kx {

/// Orders fetched objects by one attribute.
struct SortDescriptor {
    QString key;
    bool ascending = true;
};

/// The application's local store over one SQLite file, one table per entity and
/// the schema version in "PRAGMA user_version".
///
/// Each store owns its own connection and unit of work: objects it fetched or
/// created, and their unsaved changes, are its own; two stores over one file see
/// each other's saved data only. On save the file's values win, attribute by
/// attribute: an attribute another store changed since this one read it keeps
/// the stored value, the others take this store's changes.
///
/// A store that cannot open or migrate its file keeps the file as it is and
/// answers every call with StoreError. Diagnostic lines beginning with
/// "[CoreDataStore]" go to standard output in debug mode only.
/// Used on the thread that made it.
class CoreDataStore {
public:
    using Predicate = std::function<bool(const ManagedObject &)>;

    CoreDataStore(PersistentContainer container, bool isDebugMode);
    ~CoreDataStore();
    CoreDataStore(const CoreDataStore &) = delete;
    CoreDataStore &operator=(const CoreDataStore &) = delete;

    const PersistentContainer &container() const { return m_container; }
    bool isDebugMode() const { return m_isDebugMode; }
    /// The reason the file could not be opened or migrated; absent when it was.
    const std::optional<QString> &loadError() const { return m_loadError; }

    /// Saves the unit of work's changes in one transaction; nothing when there are none.
    QCoro::Task<void> save();
    /// Objects of T, the unit of work's unsaved inserts included and its deletions left out.
    template <typename T>
    QCoro::Task<std::vector<std::shared_ptr<T>>> fetch(
        Predicate predicate = {}, std::vector<SortDescriptor> sortDescriptors = {})
    {
        std::vector<std::shared_ptr<T>> result;
        for (auto &object : fetchObjects(T::description(), std::move(predicate), sortDescriptors))
            result.push_back(std::static_pointer_cast<T>(object));
        co_return result;
    }
    /// Deletes one object and saves.
    QCoro::Task<void> deleteObject(std::shared_ptr<ManagedObject> object);
    /// Deletes every object of T and saves.
    template <typename T> QCoro::Task<void> deleteAll()
    {
        for (auto &object : fetchObjects(T::description(), {}, {}))
            markDeleted(object);
        co_await save();
    }
    /// A new T in the unit of work; it reaches the file with the next save.
    template <typename T> std::shared_ptr<T> createEntity()
    {
        auto object = std::make_shared<T>();
        insert(object);
        return object;
    }

    /// True while the unit of work holds unsaved changes.
    bool hasChanges() const;

private:
    void load();
    void migrate();
    void requireLoaded() const;
    std::vector<std::shared_ptr<ManagedObject>> fetchObjects(
        const EntityDescription &entity, Predicate predicate, const std::vector<SortDescriptor> &sortDescriptors);
    std::shared_ptr<ManagedObject> makeObject(const EntityDescription &entity) const;
    void insert(std::shared_ptr<ManagedObject> object);
    void markDeleted(const std::shared_ptr<ManagedObject> &object);
    void saveNow();
    void log(const QString &line) const;

    PersistentContainer m_container;
    bool m_isDebugMode;
    QString m_connectionName;
    std::optional<QString> m_loadError;
    /// The unit of work: every object this store has handed out, by entity and row.
    std::map<std::pair<QString, qint64>, std::shared_ptr<ManagedObject>> m_registered;
    std::vector<std::shared_ptr<ManagedObject>> m_inserted;
};

} // namespace kx
