#pragma once

#include "design/font/FontType.h"

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <optional>

namespace kx::design {

/// Registers the face files of the view library's bundle for this process, and remembers which
/// family, weight and style each registered PostScript name stands for (Qt has no look-up by
/// PostScript name).
class FontLoader {
public:
    struct Face {
        QString postScriptName;
        QString family;
        int weight = QFont::Normal;
        QFont::Style style = QFont::StyleNormal;
        QString file;
    };

    /// Registers, in list order, the first ".ttf" file of the bundle whose file name contains each
    /// face's PostScript name. A face without such a file is skipped silently.
    static void loadModuleFont(const QList<FontType> &faces);
    /// Registers every file of the list, in list order.
    static void loadModuleFont(const QStringList &fontFiles);
    /// Registers one font file for this process and prints one "[Design] ..." line about the outcome.
    static void loadFont(const QString &fontFile);

    /// The first file among `fontFiles` (in their order) whose file name holds the face's PostScript name.
    static std::optional<QString> fileForFace(FontType face, const QStringList &fontFiles);
    /// The registered face with that PostScript name.
    static std::optional<Face> registeredFace(const QString &postScriptName);
    /// The PostScript name recorded in a font's name table (empty when it has none).
    static QString postScriptName(const QRawFont &font);
};

} // namespace kx::design
