/*
 * Parses an RSS update feed with a streaming reader. Each "item" element becomes an AppcastItem
 * whose version is the short version, else the build version, and whose page is an https "link",
 * else an https "releaseNotesLink". newestItem() then picks the highest version by
 * isVersionOlder().
 */
#include "app/update/Appcast.h"

#include "app/update/UpdateRepository.h"

#include <QXmlStreamReader>
#include <stdexcept>

namespace kx {

namespace {

std::optional<QUrl> httpsURL(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

AppcastItem readItem(QXmlStreamReader &reader)
{
    AppcastItem item;
    QString buildVersion;
    QString shortVersion;
    std::optional<QUrl> link;
    std::optional<QUrl> notes;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("enclosure")) {
            // The download is never used; only its version attributes are.
            const auto attributes = reader.attributes();
            for (const auto &attribute : attributes) {
                // attribute.name() is the local name, so a namespaced "sparkle:version" matches
                // too. Attributes fill only a version still empty, while the elements below
                // overwrite unconditionally, so an element's version wins over the enclosure's in
                // either order.
                if (attribute.name() == QLatin1String("shortVersionString") && shortVersion.isEmpty())
                    shortVersion = attribute.value().toString();
                else if (attribute.name() == QLatin1String("version") && buildVersion.isEmpty())
                    buildVersion = attribute.value().toString();
            }
            reader.skipCurrentElement();
        } else if (name == QLatin1String("title")) {
            item.title = reader.readElementText(QXmlStreamReader::SkipChildElements);
        } else if (name == QLatin1String("shortVersionString")) {
            shortVersion = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("version")) {
            buildVersion = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (name == QLatin1String("link")) {
            link = httpsURL(reader.readElementText(QXmlStreamReader::SkipChildElements));
        } else if (name == QLatin1String("releaseNotesLink")) {
            notes = httpsURL(reader.readElementText(QXmlStreamReader::SkipChildElements));
        } else {
            reader.skipCurrentElement();
        }
    }
    item.version = shortVersion.isEmpty() ? buildVersion : shortVersion;
    // A link that was missing or not https falls back to the release-notes address.
    item.page = link ? link : notes;
    return item;
}

} // namespace

std::vector<AppcastItem> parseAppcast(const QByteArray &document)
{
    std::vector<AppcastItem> items;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        reader.readNext();
        // readItem() consumes the item up to its end tag, so the loop resumes after it.
        if (reader.isStartElement() && reader.name() == QLatin1String("item"))
            items.push_back(readItem(reader));
    }
    // A malformed document throws, and the items read before the error are discarded.
    if (reader.hasError())
        throw std::runtime_error("the update feed is not well formed: " + reader.errorString().toStdString());
    return items;
}

std::optional<AppcastItem> newestItem(const std::vector<AppcastItem> &items)
{
    std::optional<AppcastItem> newest;
    for (const auto &item : items) {
        // On equal versions the earlier item stays. Since isVersionOlder() is false whenever
        // either side has no integer part, such an item neither replaces another nor is replaced.
        if (!newest || isVersionOlder(newest->version, item.version))
            newest = item;
    }
    return newest;
}

} // namespace kx
