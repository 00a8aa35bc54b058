/*
 * Turns a bundle's shipped .ttf files into head markup that loads one font family, and gives the
 * base location pages load with. markup keeps each file whose base name parses as a FontType of
 * the requested family. For each, it writes an @font-face rule with that file's CSS weight and
 * bundle-scheme URL, then packs all rules, base64-encoded, into one data style-sheet link.
 */
#include "design/web/WebFontLinks.h"

#include "design/bundle/DesignBundle.h"
#include "design/font/CssFontWeight.h"
#include "design/web/BundleLocation.h"

#include <QFileInfo>

namespace kx::design {

QString WebFontLinks::markup(FontType face)
{
    return markup(face, DesignBundle::designModule());
}

QString WebFontLinks::markup(FontType face, const QString &bundle)
{
    const QString family = face.familiyName();
    QString rules;
    for (const QString &file : DesignBundle::pathsForResources(bundle, QStringLiteral("ttf"))) {
        const QString name = QFileInfo(file).completeBaseName();
        const auto shipped = FontType::fromRawValue(name);
        // Files whose name is no FontType, or another family's, add no rule.
        if (!shipped || shipped->familiyName() != family)
            continue;
        rules
            += QStringLiteral("@font-face { font-family: '%1'; font-weight: %2; src: url('%3') format('truetype'); }\n")
                   .arg(family, cssFontWeight(name),
                       BundleLocation::location(bundle, file).toString(QUrl::FullyEncoded));
    }
    // With no matching file the result is empty, not a link to an empty sheet.
    if (rules.isEmpty())
        return {};
    // A data style sheet keeps the markup self-contained: the rules travel inside the link.
    return QStringLiteral("<link rel=\"stylesheet\" as=\"style\" crossorigin href=\"data:text/css;base64,%1\" />")
        .arg(QString::fromLatin1(rules.toUtf8().toBase64()));
}

QUrl WebFontLinks::baseLocation()
{
    return baseLocation(DesignBundle::designModule());
}

QUrl WebFontLinks::baseLocation(const QString &bundle)
{
    return BundleLocation::location(bundle, bundle);
}

} // namespace kx::design
