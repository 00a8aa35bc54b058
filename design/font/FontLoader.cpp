/*
 * Keeps a process-wide registry of the font files added to Qt's application font database and of
 * the faces they hold, keyed by PostScript name. loadFont is the one path that registers a file,
 * reads its name and OS/2 tables to record family, weight, style and path, and prints one outcome
 * line. The list and catalogue overloads only choose files and call it. registeredFace is what
 * later look-ups by PostScript name read.
 */
#include "design/font/FontLoader.h"

#include "design/bundle/DesignBundle.h"
#include "design/font/FontTables.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <cstdio>

namespace kx::design {

namespace {

constexpr const char *registeredLine = "[Design] registered ";
constexpr const char *failedLine = "[Design] unable to register font: ";

struct Registry {
    QHash<QString, FontLoader::Face> faces; // by PostScript name
    QSet<QString> files; // canonical paths already registered
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushing makes each line appear at once, even when stdout is a buffered pipe.
    std::fflush(stdout);
}

} // namespace

QString FontLoader::postScriptName(const QRawFont &font)
{
    return FontTables::postScriptName(font.fontTable("name"));
}

void FontLoader::loadFont(const QString &fontFile)
{
    const QFileInfo info(fontFile);
    const QString canonical = info.canonicalFilePath();
    auto &reg = registry();
    // A missing file has an empty canonical path, which skips this check; addApplicationFont then
    // fails and prints the second message.
    if (!canonical.isEmpty() && reg.files.contains(canonical)) {
        printLine(QLatin1String(failedLine)
            + QStringLiteral("the font file %1 is already registered in this process").arg(info.fileName()));
        return;
    }
    const int id = QFontDatabase::addApplicationFont(fontFile);
    if (id < 0) {
        printLine(QLatin1String(failedLine) + QStringLiteral("no font could be read from %1").arg(fontFile));
        return;
    }
    // The file counts as registered even when no PostScript name is read below, so a second call
    // for it is refused.
    reg.files.insert(canonical);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Two small tables say what the face is; loading it whole (QRawFont) would keep megabytes resident.
    const auto tables = FontTables::read(fontFile, { QByteArrayLiteral("name"), QByteArrayLiteral("OS/2") });
    const QByteArray name = tables.value(QByteArrayLiteral("name"));
    const QByteArray os2 = tables.value(QByteArrayLiteral("OS/2"));
    const QString psName = FontTables::postScriptName(name);
    if (!psName.isEmpty()) {
        Face face;
        face.postScriptName = psName;
        // The family Qt reports is preferred; the name table's family is used only when Qt lists
        // none.
        face.family = families.isEmpty() ? FontTables::familyName(name) : families.first();
        // A missing or short OS/2 table gives QFont::Normal (400).
        face.weight = FontTables::weightClass(os2, QFont::Normal);
        face.style = FontTables::isItalic(os2) ? QFont::StyleItalic : QFont::StyleNormal;
        face.file = canonical;
        // A later file with the same PostScript name replaces this entry, while both files stay
        // registered with Qt.
        reg.faces.insert(psName, face);
    }
    printLine(QLatin1String(registeredLine) + info.fileName());
}

void FontLoader::loadModuleFont(const QStringList &fontFiles)
{
    for (const auto &file : fontFiles)
        loadFont(file);
}

std::optional<QString> FontLoader::fileForFace(FontType face, const QStringList &fontFiles)
{
    const QString name = face.rawValue();
    for (const auto &file : fontFiles) {
        // This is a substring match, so "X-Bold" also matches "X-BoldItalic.ttf"; the list order
        // decides which of the two wins.
        if (QFileInfo(file).fileName().contains(name, Qt::CaseSensitive))
            return file;
    }
    return std::nullopt;
}

void FontLoader::loadModuleFont(const QList<FontType> &faces)
{
    loadModuleFont(faces, DesignBundle::designModule());
}

void FontLoader::loadModuleFont(const QList<FontType> &faces, const QString &bundle)
{
    const QStringList files = DesignBundle::pathsForResources(bundle, QStringLiteral("ttf"));
    // With no files or no faces, nothing is loaded and no line is printed.
    if (files.isEmpty() || faces.isEmpty())
        return;
    for (const auto face : faces) {
        if (auto file = fileForFace(face, files))
            loadFont(*file);
    }
}

std::optional<FontLoader::Face> FontLoader::registeredFace(const QString &postScriptName)
{
    const auto &faces = registry().faces;
    const auto it = faces.constFind(postScriptName);
    if (it == faces.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kx::design
