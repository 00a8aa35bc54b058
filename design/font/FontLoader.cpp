#include "design/font/FontLoader.h"

#include "design/bundle/DesignBundle.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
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
    std::fflush(stdout);
}

quint16 readU16(const QByteArray &data, qsizetype offset)
{
    return quint16(quint16(uchar(data.at(offset))) << 8 | uchar(data.at(offset + 1)));
}

// The face's weight class from its OS/2 table; QRawFont::weight() only tells bold from regular.
int weightClass(const QRawFont &font)
{
    const QByteArray os2 = font.fontTable("OS/2");
    if (os2.size() < 6)
        return font.weight();
    return readU16(os2, 4);
}

} // namespace

QString FontLoader::postScriptName(const QRawFont &font)
{
    const QByteArray name = font.fontTable("name");
    if (name.size() < 6)
        return {};
    const int count = readU16(name, 2);
    const int storage = readU16(name, 4);
    QString fallback;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (record + 12 > name.size())
            break;
        const int platform = readU16(name, record);
        const int nameId = readU16(name, record + 6);
        const int length = readU16(name, record + 8);
        const qsizetype offset = storage + readU16(name, record + 10);
        if (nameId != 6 || offset + length > name.size())
            continue;
        const QByteArray bytes = name.mid(offset, length);
        if (platform == 3 || platform == 0) {
            QStringDecoder utf16(QStringDecoder::Utf16BE);
            return utf16.decode(bytes);
        }
        if (platform == 1 && fallback.isEmpty())
            fallback = QString::fromLatin1(bytes);
    }
    return fallback;
}

void FontLoader::loadFont(const QString &fontFile)
{
    const QFileInfo info(fontFile);
    const QString canonical = info.canonicalFilePath();
    auto &reg = registry();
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
    reg.files.insert(canonical);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    const QRawFont raw(fontFile, 12);
    const QString psName = postScriptName(raw);
    if (!psName.isEmpty()) {
        Face face;
        face.postScriptName = psName;
        face.family = families.isEmpty() ? raw.familyName() : families.first();
        face.weight = weightClass(raw);
        face.style = raw.style();
        face.file = canonical;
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
