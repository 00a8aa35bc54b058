/*
 * Looks keys up in a per-language table read from a JSON file under the resource tables location.
 * Each table is parsed on first use and cached for the rest of the process behind a mutex. Every
 * lookup goes through tableLanguage, which returns the fixed default language.
 */
#include "design/localization/Localization.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

namespace kx::design {

namespace {

QString tablePath(const QString &language)
{
    return QString::fromLatin1(Localization::tablesLocation) + QLatin1Char('/') + language + QStringLiteral(".json");
}

/// Tables are read once per language and kept for the process.
const QHash<QString, QString> &table(const QString &language)
{
    static QMutex mutex;
    static QHash<QString, QHash<QString, QString>> tables;
    // The lock covers both the cache lookup and the insertion, so concurrent first calls read the
    // file only once.
    QMutexLocker lock(&mutex);
    auto it = tables.find(language);
    if (it != tables.end())
        return *it;
    // A missing or unreadable file, or JSON that is not an object, yields an empty table. That
    // table is still cached, so the file is not retried and every key comes back unchanged.
    QHash<QString, QString> entries;
    QFile file(tablePath(language));
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto entry = object.begin(); entry != object.end(); ++entry) {
            // Values that are not strings are skipped, so their keys fall back to the key text.
            if (entry.value().isString())
                entries.insert(entry.key(), entry.value().toString());
        }
    }
    return *tables.insert(language, entries);
}

} // namespace

QString Localization::tableLanguage()
{
    // The interface speaks Korean whatever the system's locale says.
    return QString::fromLatin1(defaultLanguage);
}

QString Localization::localized(const QString &key)
{
    return table(tableLanguage()).value(key, key);
}

QString Localization::localized(const QString &key, const QString &comment)
{
    Q_UNUSED(comment);
    return localized(key);
}

} // namespace kx::design
