/*
 * Scans the program's sources for every text literal passed to localized(...) and checks that the
 * Korean string table has a matching entry for each one. keysInSources walks a fixed set of source
 * folders under the root named by KELDRIX_SOURCE_DIR and returns a map from each key to a file
 * that uses it. table loads the bundled JSON table for one language. The test first confirms that
 * the walk finds some known keys, then requires every key to have non-empty Korean text that
 * Localization::localized returns unchanged.
 */
#include "design/localization/Localization.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every text literal inside the parentheses of a localized(...) call, across the
// program's sources (not its tests).
QMap<QString, QString> keysInSources(const QString &root)
{
    QMap<QString, QString> keys; // key -> first file that uses it
    // Matches a double-quoted literal that may contain backslash escapes; capture 1 is the text
    // between the quotes, with its escapes left as written.
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    for (const char *folder : { "app", "design", "theme", "screens", "shell", "platform", "vpn" }) {
        QDirIterator files(
            root + u'/' + QLatin1String(folder), { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (qsizetype at = text.indexOf(u"localized("); at >= 0; at = text.indexOf(u"localized(", at + 1)) {
                // A match preceded by a QString or String return type is the function's own
                // declaration, not a call, so it adds no keys.
                if (text.mid(at - 8, 8).contains(u"QString ") || text.mid(at - 7, 7) == u"String ")
                    continue; // the declaration itself
                // Adding 10 skips the ten characters of "localized(", so the scan starts inside
                // the call at depth 1. For localized(tr("a")) the inner "(" raises depth to 2 and
                // its ")" lowers it to 1, and the final ")" ends the loop one past it, so the call
                // text includes nested calls and their literals.
                qsizetype end = at + 10;
                for (int depth = 1; end < text.size() && depth > 0; ++end) {
                    if (text[end] == u'(')
                        ++depth;
                    else if (text[end] == u')')
                        --depth;
                }
                const QString call = text.mid(at, end - at);
                for (const auto &match : literal.globalMatch(call))
                    keys.insert(match.captured(1), path.mid(root.size() + 1));
            }
        }
    }
    return keys;
}

// Loads the string table for one language from the program's resources; a missing resource or text
// that is not a JSON object both give an empty object.
QJsonObject table(const QString &language)
{
    QFile file(QStringLiteral(":/keldrix/strings/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(StringKeyTest, everyKeyTheProgramUsesHasAKoreanText)
{
    const QString root = qEnvironmentVariable("KELDRIX_SOURCE_DIR");
    // The source root must come from the environment, because the walk reads files on disk rather
    // than from resources.
    ASSERT_FALSE(root.isEmpty());
    const QMap<QString, QString> keys = keysInSources(root);
    // The walk itself works: keys of the tray menu, the presets and the view library.
    for (const char *known : { "Exit", "Do_Connect", "Show_Password", "Hide_Password", "Password" })
        EXPECT_TRUE(keys.contains(QLatin1String(known))) << known;

    const QJsonObject korean = table(QStringLiteral("ko"));
    ASSERT_FALSE(korean.isEmpty());
    // Matches any character in the Hangul syllable block, U+AC00 to U+D7A3.
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    for (auto key = keys.cbegin(); key != keys.cend(); ++key) {
        const QString text = korean.value(key.key()).toString();
        EXPECT_FALSE(text.isEmpty()) << "no Korean text for \"" << key.key().toStdString() << "\" ("
                                     << key.value().toStdString() << ")";
        // Text with no Hangul passes only if it contains the product name, which stays in Latin
        // letters.
        EXPECT_TRUE(text.contains(hangul) || text.contains(u"KELDRIX"))
            << key.key().toStdString() << ": " << text.toStdString();
        // The lookup used at run time must give exactly the table's text, so the key and the table
        // entry agree.
        EXPECT_EQ(kx::design::Localization::localized(key.key()), text) << key.key().toStdString();
    }
}
