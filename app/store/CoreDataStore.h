#pragma once

#include "app/store/ManagedObject.h"
#include "app/store/PersistentContainer.h"
#include "app/store/StoreFile.h"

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
/// The file is opened in WAL mode and waits at most a moment for another connection.
/// A store that cannot open or migrate its file (locked, unreadable, read-only, a
/// newer schema) leaves the file where it is, fails the call with StoreError and
/// opens again at the next call. A save that meets a lock tries again a few times
/// before it fails; its changes stay in the unit of work either way. Only a file
/// SQLite finds damaged or not a database is renamed aside, under a name no earlier
/// kept copy has, and a fresh file takes its place; LocalDataNotice says so.
/// Diagnostic lines beginning with "[CoreDataStore]" go to standard output in debug
/// mode only. Used on the thread that made it. While StoreOpening holds, the file is not
/// opened: the calls wait for its release (and fail with StoreError when the store is gone by then).
class CoreDataStore {
public:
    using Predicate = std::function<bool(const ManagedObject &)>;

    CoreDataStore(PersistentContainer container, bool isDebugMode);
    ~CoreDataStore();
    CoreDataStore(const CoreDataStore &) = delete;
    CoreDataStore &operator=(const CoreDataStore &) = delete;

    const PersistentContainer &container() const { return m_container; }
    bool isDebugMode() const { return m_isDebugMode; }
    /// Why the last opening of the file failed; absent while it is open.
    const std::optional<QString> &loadError() const { return m_loadError; }

    /// Saves the unit of work's changes in one transaction; nothing when there are none.
    /// Fails when the file stays locked for some seconds, keeping the changes for the next save.
    QCoro::Task<void> save();
    /// Objects of T, the unit of work's unsaved inserts included and its deletions left out.
    template <typename T>
    QCoro::Task<std::vector<std::shared_ptr<T>>> fetch(
        Predicate predicate = {}, std::vector<SortDescriptor> sortDescriptors = {})
    {
        co_await whenOpenable();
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
        co_await whenOpenable();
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
    /// Waits while StoreOpening holds; throws StoreError when the store went meanwhile.
    QCoro::Task<void> whenOpenable();
    /// Opens the file unless open (or `again`); throws StoreError when it cannot.
    void ensureOpen(bool again = false);
    void open();
    void close();
    int readVersion();
    /// Brings a file of `version` (0: empty) to this build's schema.
    void migrate(int version);
    /// Keeps the damaged file aside (unless another store did already) and opens a fresh one.
    void startAfresh();
    /// Runs one step of work on the open file; a damaged file is kept aside and the step run again.
    template <typename Work> auto usingFile(Work work) -> decltype(work());
    std::vector<std::shared_ptr<ManagedObject>> fetchObjects(
        const EntityDescription &entity, Predicate predicate, const std::vector<SortDescriptor> &sortDescriptors);
    std::vector<std::shared_ptr<ManagedObject>> fetchNow(const EntityDescription &entity, const Predicate &predicate,
        const std::vector<SortDescriptor> &sortDescriptors);
    std::shared_ptr<ManagedObject> makeObject(const EntityDescription &entity) const;
    void insert(std::shared_ptr<ManagedObject> object);
    void markDeleted(const std::shared_ptr<ManagedObject> &object);
    void saveNow();
    void log(const QString &line) const;

    PersistentContainer m_container;
    bool m_isDebugMode;
    QString m_connectionName;
    StoreFile m_file;
    /// The file the connection has open.
    std::optional<StoreFile::Identity> m_identity;
    bool m_open = false;
    std::optional<QString> m_loadError;
    /// Cleared by the destructor: a save waiting to try again must not touch a store that is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    /// The unit of work: every object this store has handed out, by entity and row.
    std::map<std::pair<QString, qint64>, std::shared_ptr<ManagedObject>> m_registered;
    std::vector<std::shared_ptr<ManagedObject>> m_inserted;
};

} // namespace kx
