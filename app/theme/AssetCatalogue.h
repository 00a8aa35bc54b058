#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <span>

namespace kx {

/// One named colour of the application's catalogue: its asset name and its value as
/// 0xAARRGGBB (alpha first, so the dim steps are translucent black).
struct NamedColor {
    const char *name;
    quint32 argb;
};

/// The application's asset catalogue as data: the named colours with their values and the
/// names of the images (drawn from SVG files shipped with the program). The order is the
/// catalogue's own.
class AssetCatalogue {
public:
    static std::span<const NamedColor> colors();
    /// The value of the colour named exactly `name`, or nothing.
    static std::optional<quint32> colorValue(QStringView name);
    static const QStringList &imageNames();
    static bool hasImage(QStringView name);
};

} // namespace kx
