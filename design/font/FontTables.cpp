/*
 * Reads the tables asked for from an sfnt font file through its 12-byte header and 16-byte
 * directory records, then decodes a few fields of the name and OS/2 tables. All values are
 * big-endian, and each offset is checked against the data before it is read, so short or malformed
 * input gives empty or fallback results.
 */
#include "design/font/FontTables.h"

#include <QFile>
#include <QStringDecoder>

namespace kx::design {

namespace {

constexpr qsizetype kDirectoryHeader = 12;
constexpr qsizetype kTableRecord = 16;

quint16 readU16(const QByteArray &data, qsizetype offset)
{
    // Big-endian: bytes 0x01 0x90 give 400.
    return quint16(quint16(uchar(data.at(offset))) << 8 | uchar(data.at(offset + 1)));
}

quint32 readU32(const QByteArray &data, qsizetype offset)
{
    return quint32(readU16(data, offset)) << 16 | readU16(data, offset + 2);
}

QString nameRecord(const QByteArray &name, int wantedId)
{
    // Format, record count and string-storage offset fill the first six bytes; each 12-byte name
    // record follows them.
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
        // String offsets count from the storage area, not from the start of the table.
        const qsizetype offset = storage + readU16(name, record + 10);
        if (nameId != wantedId || offset + length > name.size())
            continue;
        const QByteArray bytes = name.mid(offset, length);
        // Unicode (0) and Windows (3) strings are UTF-16BE and return at once. The first Macintosh
        // (1) string is kept as Latin-1 only as a fallback, and other platforms are ignored.
        if (platform == 3 || platform == 0) {
            QStringDecoder utf16(QStringDecoder::Utf16BE);
            return utf16.decode(bytes);
        }
        if (platform == 1 && fallback.isEmpty())
            fallback = QString::fromLatin1(bytes);
    }
    return fallback;
}

} // namespace

QHash<QByteArray, QByteArray> FontTables::read(const QString &file, const QList<QByteArray> &tags)
{
    QHash<QByteArray, QByteArray> tables;
    QFile font(file);
    if (!font.open(QIODevice::ReadOnly))
        return tables;
    const QByteArray header = font.read(kDirectoryHeader);
    if (header.size() < kDirectoryHeader)
        return tables;
    const int count = readU16(header, 4);
    const QByteArray directory = font.read(qsizetype(count) * kTableRecord);
    if (directory.size() < qsizetype(count) * kTableRecord)
        return tables;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = qsizetype(i) * kTableRecord;
        const QByteArray tag = directory.mid(record, 4);
        // Only the first directory entry for a requested tag is used; later duplicates are
        // ignored.
        if (!tags.contains(tag) || tables.contains(tag))
            continue;
        const quint32 offset = readU32(directory, record + 8);
        const quint32 length = readU32(directory, record + 12);
        // The sum is taken in 64 bits so offset plus length cannot wrap; a table that runs past
        // the end of the file, or whose offset cannot be reached, is skipped.
        if (quint64(offset) + length > quint64(font.size()) || !font.seek(offset))
            continue;
        QByteArray table = font.read(length);
        // A short read drops the table rather than storing part of it.
        if (table.size() == qsizetype(length))
            tables.insert(tag, std::move(table));
    }
    return tables;
}

QString FontTables::postScriptName(const QByteArray &nameTable)
{
    return nameRecord(nameTable, 6);
}

QString FontTables::familyName(const QByteArray &nameTable)
{
    // Faces beyond regular and bold carry their weight in the legacy family (ID 1), "Pretendard
    // SemiBold"; the typographic family (ID 16) is the family they share.
    const QString typographic = nameRecord(nameTable, 16);
    return typographic.isEmpty() ? nameRecord(nameTable, 1) : typographic;
}

int FontTables::weightClass(const QByteArray &os2Table, int fallback)
{
    if (os2Table.size() < 6)
        return fallback;
    // usWeightClass sits at byte 4, after version and xAvgCharWidth.
    return readU16(os2Table, 4);
}

bool FontTables::isItalic(const QByteArray &os2Table)
{
    // fsSelection: bit 0 italic, bit 9 oblique.
    if (os2Table.size() < 64)
        return false;
    // fsSelection sits at byte 62; a table shorter than 64 bytes counts as upright.
    return (readU16(os2Table, 62) & 0x0201) != 0;
}

} // namespace kx::design
