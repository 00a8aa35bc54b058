#include "app/store/CoreDataStore.h"

#include "app/store/Entities.h"
#include "app/store/LocalDataNotice.h"
#include "app/store/StoreError.h"
#include "app/store/StoreOpening.h"
#include "platform/async/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <set>

namespace kx {

namespace {

// The schema this build writes; a file with a newer one is left alone.
constexpr int schemaVersion = 1;
const QString rowIDColumn = QStringLiteral("Z_PK");
// Every wait for another connection blocks the thread that made the store (the UI's):
// kept short, and a write that still meets the lock tries again after a pause.
constexpr int busyTimeoutMs = 100;
constexpr int saveAttempts = 10;
constexpr auto saveRetryDelay = std::chrono::milliseconds(300);

// The stores of this process: one that keeps a damaged file aside makes the others over
// the same path let go of it, so none goes on writing into the kept copy.
std::vector<CoreDataStore *> &liveStores()
{
    static std::vector<CoreDataStore *> stores;
    return stores;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::int32:
        return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case AttributeType::boolean:
        return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case AttributeType::text:
        break;
    }
    return QStringLiteral("TEXT");
}

QVariant fromColumn(AttributeType type, const QVariant &stored)
{
    switch (type) {
    case AttributeType::int32:
        return QVariant(stored.isNull() ? 0 : stored.toInt());
    case AttributeType::boolean:
        return QVariant(!stored.isNull() && stored.toLongLong() != 0);
    case AttributeType::text:
        break;
    }
    return stored.isNull() ? QVariant() : QVariant(stored.toString());
}

QVariant toColumn(AttributeType type, const QVariant &value)
{
    switch (type) {
    case AttributeType::int32:
        return QVariant(value.toInt());
    case AttributeType::boolean:
        return QVariant(value.toBool() ? 1 : 0);
    case AttributeType::text:
        break;
    }
    return value.isValid() && !value.isNull() ? QVariant(value.toString()) : QVariant(QMetaType::fromType<QString>());
}

// Absent sorts first, as in an ascending sort of optional values.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool aNone = !a.isValid() || a.isNull();
    const bool bNone = !b.isValid() || b.isNull();
    if (aNone || bNone)
        return aNone == bNone ? 0 : (aNone ? -1 : 1);
    const auto order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

StoreError errorOf(const QSqlError &error)
{
    bool ok = false;
    // The driver gives the code SQLite returned; extended codes keep the primary one in the low byte.
    const int code = error.nativeErrorCode().toInt(&ok);
    return StoreError(error.text(), ok ? (code & 0xff) : 0);
}

} // namespace

CoreDataStore::CoreDataStore(PersistentContainer container, bool isDebugMode)
    : m_container(std::move(container))
    , m_isDebugMode(isDebugMode)
    , m_connectionName(QStringLiteral("CoreDataStore-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_file(m_container.filePath)
{
    liveStores().push_back(this);
    if (StoreOpening::shared().isHeld())
        return;
    try {
        ensureOpen();
    } catch (const StoreError &error) {
        // Not fatal: the next call opens again.
        log(QStringLiteral("[CoreDataStore] failed to load persistent stores: ") + error.message());
    }
}

CoreDataStore::~CoreDataStore()
{
    *m_alive = false;
    std::erase(liveStores(), this);
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void CoreDataStore::log(const QString &line) const
{
    if (!m_isDebugMode)
        return;
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CoreDataStore::ensureOpen(bool again)
{
    if (!again && m_open && m_file.identity() == m_identity)
        return;
    // Not open yet, or the file at the path is another one now (kept aside, replaced): follow the path.
    close();
    try {
        try {
            open();
        } catch (const StoreError &error) {
            if (!error.isDamaged())
                throw;
            startAfresh();
        }
    } catch (const StoreError &error) {
        m_loadError = error.message();
        throw;
    }
    m_loadError.reset();
}

void CoreDataStore::open()
{
    m_file.prepare();
    m_identity = m_file.identity();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        if (!db.isValid())
            throw StoreError(QStringLiteral("the SQLite driver is not available"));
        db.setDatabaseName(m_file.path());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    }
    if (!db.open())
        throw errorOf(db.lastError());
    try {
        // A file of a newer version is left exactly as it is, its journal mode included.
        const int version = readVersion();
        if (version > schemaVersion)
            throw StoreError(QStringLiteral("the store has schema version %1, this application knows up to %2")
                                 .arg(version)
                                 .arg(schemaVersion));
        {
            // Readers never wait for a writer. A file that cannot switch (read-only) is used as it is.
            QSqlQuery wal(db);
            if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
                const StoreError error = errorOf(wal.lastError());
                if (error.isDamaged() || error.isLocked())
                    throw error;
            }
        }
        migrate(version);
    } catch (const StoreError &) {
        db.close();
        throw;
    }
    m_open = true;
}

void CoreDataStore::close()
{
    m_open = false;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isValid())
        db.close();
}

void CoreDataStore::startAfresh()
{
    // Only the file found damaged moves: another store may have kept it aside and started afresh already.
    if (m_identity && m_file.identity() == m_identity)
        LocalDataNotice::shared().raise(m_file.keepAside());
    // Moved first, then let go (this store's connection too): a connection closing checkpoints into the file
    // it holds and removes its WAL file by name, which must reach neither the fresh file nor its WAL.
    for (CoreDataStore *store : liveStores()) {
        if (store->m_file.path() == m_file.path())
            store->close();
    }
    open();
}

template <typename Work> auto CoreDataStore::usingFile(Work work) -> decltype(work())
{
    ensureOpen();
    bool damaged = false;
    try {
        return work();
    } catch (const StoreError &error) {
        if (!error.isDamaged() && !error.isAccessLost())
            throw;
        damaged = error.isDamaged();
    }
    // Found damaged in use: kept aside as at opening. Lost access (a file read-only when it was opened,
    // an I/O error): opened again, as the cause may be gone. Either way the step runs once more.
    try {
        if (damaged)
            startAfresh();
        else
            ensureOpen(true);
        return work();
    } catch (const StoreError &error) {
        if (error.isAccessLost())
            close();
        throw;
    }
}

int CoreDataStore::readVersion()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // The first read of the file: a lock or a file that is not a database shows here.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw errorOf(query.lastError());
    return query.value(0).toInt();
}

void CoreDataStore::migrate(int version)
{
    if (version == schemaVersion)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        throw errorOf(db.lastError());
    for (const EntityDescription *entity : userInfoModel()) {
        QStringList columns { quoted(rowIDColumn) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT") };
        for (const auto &attribute : entity->attributes)
            columns << quoted(attribute.name) + QLatin1Char(' ') + columnType(attribute.type);
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                             .arg(quoted(entity->name), columns.join(QStringLiteral(", "))))) {
            const StoreError error = errorOf(create.lastError());
            db.rollback();
            throw error;
        }
    }
    QSqlQuery mark(db);
    if (!mark.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)) || !db.commit()) {
        const StoreError error = errorOf(mark.lastError().isValid() ? mark.lastError() : db.lastError());
        db.rollback();
        throw error;
    }
}

std::shared_ptr<ManagedObject> CoreDataStore::makeObject(const EntityDescription &entity) const
{
    if (&entity == &Service::description())
        return std::make_shared<Service>();
    if (&entity == &Setting::description())
        return std::make_shared<Setting>();
    return std::make_shared<User>();
}

std::vector<std::shared_ptr<ManagedObject>> CoreDataStore::fetchObjects(
    const EntityDescription &entity, Predicate predicate, const std::vector<SortDescriptor> &sortDescriptors)
{
    try {
        return usingFile([&] { return fetchNow(entity, predicate, sortDescriptors); });
    } catch (const StoreError &error) {
        log(QStringLiteral("[CoreDataStore] fetch error: ") + error.message());
        throw;
    }
}

std::vector<std::shared_ptr<ManagedObject>> CoreDataStore::fetchNow(
    const EntityDescription &entity, const Predicate &predicate, const std::vector<SortDescriptor> &sortDescriptors)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QStringList columns { quoted(rowIDColumn) };
    for (const auto &attribute : entity.attributes)
        columns << quoted(attribute.name);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), quoted(entity.name))))
        throw errorOf(query.lastError());

    std::vector<std::shared_ptr<ManagedObject>> objects;
    std::set<qint64> present;
    while (query.next()) {
        const qint64 rowID = query.value(0).toLongLong();
        present.insert(rowID);
        auto &slot = m_registered[{ entity.name, rowID }];
        if (!slot) {
            slot = makeObject(entity);
            slot->m_rowID = rowID;
        }
        ManagedObject &object = *slot;
        int column = 1;
        for (const auto &attribute : entity.attributes) {
            const QVariant stored = fromColumn(attribute.type, query.value(column++));
            // An attribute changed in this unit of work keeps its change (and the value it was
            // changed from, for the merge at save); the others follow the file.
            if (object.m_values.value(attribute.name) == object.m_snapshot.value(attribute.name)) {
                object.m_values.insert(attribute.name, stored);
                object.m_snapshot.insert(attribute.name, stored);
            }
        }
        if (!object.m_isDeleted)
            objects.push_back(slot);
    }
    // Rows another store deleted leave this unit of work too.
    for (auto it = m_registered.begin(); it != m_registered.end();) {
        if (it->first.first == entity.name && !present.contains(it->first.second))
            it = m_registered.erase(it);
        else
            ++it;
    }
    for (const auto &object : m_inserted) {
        if (&object->entity() == &entity)
            objects.push_back(object);
    }
    if (predicate) {
        std::erase_if(objects, [&](const auto &object) { return !predicate(*object); });
    }
    if (!sortDescriptors.empty()) {
        std::stable_sort(objects.begin(), objects.end(), [&](const auto &a, const auto &b) {
            for (const auto &sort : sortDescriptors) {
                const int order = compareValues(a->value(sort.key), b->value(sort.key));
                if (order != 0)
                    return sort.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    return objects;
}

void CoreDataStore::insert(std::shared_ptr<ManagedObject> object)
{
    object->m_isInserted = true;
    m_inserted.push_back(std::move(object));
}

void CoreDataStore::markDeleted(const std::shared_ptr<ManagedObject> &object)
{
    if (object->m_isInserted) {
        std::erase(m_inserted, object);
        object->m_isInserted = false;
        return;
    }
    object->m_isDeleted = true;
}

bool CoreDataStore::hasChanges() const
{
    if (!m_inserted.empty())
        return true;
    return std::any_of(
        m_registered.begin(), m_registered.end(), [](const auto &entry) { return entry.second->hasChanges(); });
}

QCoro::Task<void> CoreDataStore::whenOpenable()
{
    if (!StoreOpening::shared().isHeld())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    co_await StoreOpening::shared().whenReleased();
    if (!*alive)
        throw StoreError(QStringLiteral("the store was closed before its file was opened"));
}

QCoro::Task<void> CoreDataStore::save()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await whenOpenable();
    for (int attempt = 1;; ++attempt) {
        try {
            usingFile([this] { saveNow(); });
            co_return;
        } catch (const StoreError &error) {
            if (!error.isLocked() || attempt == saveAttempts) {
                // The changes stay in the unit of work: the next save carries them.
                log(QStringLiteral("[CoreDataStore] save error: ") + error.message());
                throw;
            }
        }
        // Another connection holds the file for now.
        co_await Clock::shared().sleep(saveRetryDelay);
        if (!*alive)
            throw StoreError(QStringLiteral("the store was closed while its save waited"));
    }
}

QCoro::Task<void> CoreDataStore::deleteObject(std::shared_ptr<ManagedObject> object)
{
    markDeleted(object);
    try {
        co_await save();
    } catch (const StoreError &error) {
        log(QStringLiteral("[CoreDataStore] delete error: ") + error.message());
        throw;
    }
}

void CoreDataStore::saveNow()
{
    if (!hasChanges())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        throw errorOf(db.lastError());

    // What the file holds once the transaction commits; applied to the objects only then, so a
    // failed save leaves the unit of work exactly as it was.
    struct Merged {
        std::shared_ptr<ManagedObject> object;
        QVariantMap values;
        qint64 rowID = 0;
        bool gone = false;
    };
    std::vector<Merged> merged;
    auto fail = [&](const QSqlError &error) {
        const StoreError failure = errorOf(error);
        db.rollback();
        throw failure;
    };

    for (auto &[key, object] : m_registered) {
        if (!object->hasChanges())
            continue;
        const EntityDescription &entity = object->entity();
        if (object->m_isDeleted) {
            QSqlQuery remove(db);
            remove.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(entity.name), quoted(rowIDColumn)));
            remove.addBindValue(object->m_rowID);
            if (!remove.exec())
                fail(remove.lastError());
            merged.push_back({ object, {}, object->m_rowID, true });
            continue;
        }
        QStringList columns;
        for (const auto &attribute : entity.attributes)
            columns << quoted(attribute.name);
        QSqlQuery read(db);
        read.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                         .arg(columns.join(QStringLiteral(", ")), quoted(entity.name), quoted(rowIDColumn)));
        read.addBindValue(object->m_rowID);
        if (!read.exec())
            fail(read.lastError());
        if (!read.next()) {
            // Another store deleted the row: its deletion stands.
            merged.push_back({ object, {}, object->m_rowID, true });
            continue;
        }
        QVariantMap values;
        QStringList assignments;
        QVariantList bound;
        int column = 0;
        for (const auto &attribute : entity.attributes) {
            const QVariant stored = fromColumn(attribute.type, read.value(column++));
            const QVariant mine = object->m_values.value(attribute.name);
            const QVariant before = object->m_snapshot.value(attribute.name);
            const bool changedHere = mine != before;
            const bool changedThere = stored != before;
            if (changedHere && !changedThere) {
                values.insert(attribute.name, mine);
                assignments << quoted(attribute.name) + QStringLiteral(" = ?");
                bound << toColumn(attribute.type, mine);
            } else {
                values.insert(attribute.name, stored);
            }
        }
        if (!assignments.isEmpty()) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                               .arg(quoted(entity.name), assignments.join(QStringLiteral(", ")), quoted(rowIDColumn)));
            for (const QVariant &value : bound)
                update.addBindValue(value);
            update.addBindValue(object->m_rowID);
            if (!update.exec())
                fail(update.lastError());
        }
        merged.push_back({ object, values, object->m_rowID, false });
    }

    std::vector<Merged> inserted;
    for (const auto &object : m_inserted) {
        const EntityDescription &entity = object->entity();
        QStringList columns;
        QStringList marks;
        for (const auto &attribute : entity.attributes) {
            columns << quoted(attribute.name);
            marks << QStringLiteral("?");
        }
        QSqlQuery add(db);
        add.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoted(entity.name), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const auto &attribute : entity.attributes)
            add.addBindValue(toColumn(attribute.type, object->m_values.value(attribute.name)));
        if (!add.exec())
            fail(add.lastError());
        inserted.push_back({ object, object->m_values, add.lastInsertId().toLongLong(), false });
    }

    if (!db.commit())
        fail(db.lastError());

    for (auto &entry : merged) {
        const auto key = std::make_pair(entry.object->entity().name, entry.rowID);
        if (entry.gone) {
            entry.object->m_isDeleted = false;
            m_registered.erase(key);
            continue;
        }
        entry.object->m_values = entry.values;
        entry.object->m_snapshot = entry.values;
    }
    for (auto &entry : inserted) {
        entry.object->m_isInserted = false;
        entry.object->m_rowID = entry.rowID;
        entry.object->m_snapshot = entry.object->m_values;
        m_registered[{ entry.object->entity().name, entry.rowID }] = entry.object;
    }
    m_inserted.clear();
}

} // namespace kx
