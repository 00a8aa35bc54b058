#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace kx::design {

/// A few tables of a TrueType/OpenType file, read through its table directory: only the directory and
/// the tables asked for leave the disk, never the glyphs (a face file is megabytes, its "name" and
/// "OS/2" tables a few kilobytes).
class FontTables {
public:
    /// The tables of `file` whose four-letter tags are in `tags`, by tag. A table the file lacks, or
    /// that the file is too short to hold whole, is missing from the answer; so is every table of a
    /// file that cannot be opened or has no table directory.
    static QHash<QByteArray, QByteArray> read(const QString &file, const QList<QByteArray> &tags);

    /// The PostScript name (name ID 6) of a "name" table: its Unicode or Windows record first, else its
    /// Macintosh one; empty when it has none.
    static QString postScriptName(const QByteArray &nameTable);
    /// The family name of a "name" table, chosen the same way: its typographic family (name ID 16),
    /// else its family (name ID 1).
    static QString familyName(const QByteArray &nameTable);
    /// The weight class of an "OS/2" table (100 to 900), or `fallback` when the table is too short.
    static int weightClass(const QByteArray &os2Table, int fallback);
    /// Whether an "OS/2" table marks the face italic (or oblique).
    static bool isItalic(const QByteArray &os2Table);
};

} // namespace kx::design
