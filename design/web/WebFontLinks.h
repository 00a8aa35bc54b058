#pragma once

#include "design/font/FontType.h"

#include <QString>
#include <QUrl>

namespace kx::design {

/// Where the generated documents load their faces from. Only the faces shipped in the
/// view library's bundle are offered, through the bundle's own location scheme, so that showing a page never
/// fetches a font from elsewhere; a family the bundle does not ship gets no markup and
/// the page draws it in its default face.
class WebFontLinks {
public:
    /// Head markup that loads the family of `face`: for a shipped family, one style-sheet
    /// link whose rules name the bundle's face files; empty otherwise.
    static QString markup(FontType face);
    /// The same for a bundle directory other than the library's own.
    static QString markup(FontType face, const QString &bundle);

    /// The base location the documents are loaded with: the bundle's folder in the bundle
    /// scheme, so that the page may read the face files in it.
    static QUrl baseLocation();
    static QUrl baseLocation(const QString &bundle);
};

} // namespace kx::design
