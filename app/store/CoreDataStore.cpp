#include "app/store/CoreDataStore.h"

#include "app/store/Entities.h"
#include "app/store/StoreError.h"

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

QString lastError(const QSqlQuery &query)
{
    return query.lastError().text();
}

} // namespace

CoreDataStore::CoreDataStore(PersistentContainer container, bool isDebugMode)
    : m_container(std::move(container))
    , m_isDebugMode(isDebugMode)
    , m_connectionName(QStringLiteral("CoreDataStore-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    load();
}

CoreDataStore::~CoreDataStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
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

void CoreDataStore::load()
{
    try {
        const QFileInfo file(m_container.filePath);
        if (!QDir().mkpath(file.absolutePath()))
            throw StoreError(QStringLiteral("cannot create the folder ") + file.absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        if (!db.isValid())
            throw StoreError(QStringLiteral("the SQLite driver is not available"));
        db.setDatabaseName(m_container.filePath);
        // Two stores of the process (and a second instance) share the file: wait for a writer rather than fail.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw StoreError(db.lastError().text());
        migrate();
    } catch (const StoreError &error) {
        m_loadError = error.message();
        log(QStringLiteral("[CoreDataStore] failed to load persistent stores: ") + error.message());
    }
}

void CoreDataStore::migrate()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(db);
    // The first read of the file: a file that is not a database fails here, and is left as it is.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        throw StoreError(lastError(query));
    const int version = query.value(0).toInt();
    if (version == schemaVersion)
        return;
    if (version != 0)
        throw StoreError(QStringLiteral("the store has schema version %1, this application knows up to %2")
                             .arg(version)
                             .arg(schemaVersion));
    if (!db.transaction())
        throw StoreError(db.lastError().text());
    for (const EntityDescription *entity : userInfoModel()) {
        QStringList columns { quoted(rowIDColumn) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT") };
        for (const auto &attribute : entity->attributes)
            columns << quoted(attribute.name) + QLatin1Char(' ') + columnType(attribute.type);
        QSqlQuery create(db);
        if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                             .arg(quoted(entity->name), columns.join(QStringLiteral(", "))))) {
            const QString error = lastError(create);
            db.rollback();
            throw StoreError(error);
        }
    }
    QSqlQuery mark(db);
    if (!mark.exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion)) || !db.commit()) {
        const QString error = lastError(mark).isEmpty() ? db.lastError().text() : lastError(mark);
        db.rollback();
        throw StoreError(error);
    }
}

void CoreDataStore::requireLoaded() const
{
    if (m_loadError)
        throw StoreError(*m_loadError);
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
        requireLoaded();
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        QStringList columns { quoted(rowIDColumn) };
        for (const auto &attribute : entity.attributes)
            columns << quoted(attribute.name);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(
                QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), quoted(entity.name))))
            throw StoreError(lastError(query));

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
    } catch (const StoreError &error) {
        log(QStringLiteral("[CoreDataStore] fetch error: ") + error.message());
        throw;
    }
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

QCoro::Task<void> CoreDataStore::save()
{
    try {
        saveNow();
    } catch (const StoreError &error) {
        log(QStringLiteral("[CoreDataStore] save error: ") + error.message());
        throw;
    }
    co_return;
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
    requireLoaded();
    if (!hasChanges())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        throw StoreError(db.lastError().text());

    // What the file holds once the transaction commits; applied to the objects only then, so a
    // failed save leaves the unit of work exactly as it was.
    struct Merged {
        std::shared_ptr<ManagedObject> object;
        QVariantMap values;
        qint64 rowID = 0;
        bool gone = false;
    };
    std::vector<Merged> merged;
    auto fail = [&](const QString &error) {
        db.rollback();
        throw StoreError(error);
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
                fail(lastError(remove));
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
            fail(lastError(read));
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
                fail(lastError(update));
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
            fail(lastError(add));
        inserted.push_back({ object, object->m_values, add.lastInsertId().toLongLong(), false });
    }

    if (!db.commit())
        fail(db.lastError().text());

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
