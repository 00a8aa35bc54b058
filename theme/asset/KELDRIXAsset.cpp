/*
 * Resolves catalogue names to colours and to pictures drawn from SVG files in the program's
 * resource folder. Colours come from the catalogue as ARGB values. Images are drawn only after the
 * catalogue confirms the name. The strict accessors stop the program on a miss; the framework
 * variants return an invalid or null value instead.
 */
#include "theme/asset/KELDRIXAsset.h"

#include "app/theme/AssetCatalogue.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>

namespace kx::theme {

const QString &KELDRIXResources::bundle()
{
    // Built once, on first call, so every call returns a reference to the same string.
    static const QString folder = QStringLiteral(":/keldrix/assets");
    return folder;
}

QString KELDRIXResources::imagePath(const QString &name)
{
    return bundle() + u'/' + name + QStringLiteral(".svg");
}

QColor KELDRIXColors::color() const
{
    const QColor value = frameworkColor();
    if (!value.isValid())
        qFatal("Unable to load color asset named %s.", qUtf8Printable(m_name));
    return value;
}

QColor KELDRIXColors::frameworkColor() const
{
    const auto argb = AssetCatalogue::colorValue(m_name);
    // A missing value gives a default QColor, which isValid reports as invalid, so color() stops
    // the program.
    return argb ? QColor::fromRgba(*argb) : QColor();
}

QImage renderAssetImage(const QString &name, QSize size)
{
    if (!AssetCatalogue::hasImage(name))
        return {};
    QSvgRenderer renderer(KELDRIXResources::imagePath(name));
    if (!renderer.isValid())
        return {};
    // An empty size asks for the SVG's own default size.
    const QSize target = size.isEmpty() ? renderer.defaultSize() : size;
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    // Clearing to transparent first keeps the parts the SVG leaves unpainted see-through.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage KELDRIXImages::image(QSize size) const
{
    QImage picture = frameworkImage(size);
    if (picture.isNull())
        qFatal("Unable to load image asset named %s.", qUtf8Printable(name));
    return picture;
}

QImage KELDRIXImages::frameworkImage(QSize size) const
{
    return renderAssetImage(name, size);
}

QSize KELDRIXImages::viewBoxSize() const
{
    if (!AssetCatalogue::hasImage(name))
        return {};
    const QSvgRenderer renderer(KELDRIXResources::imagePath(name));
    const QSizeF box = renderer.viewBoxF().size();
    // A file with an empty view box falls back to the renderer's default size.
    return box.isEmpty() ? renderer.defaultSize() : box.toSize();
}

} // namespace kx::theme
