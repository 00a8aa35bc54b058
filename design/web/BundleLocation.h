#pragma once

#include <QString>
#include <QUrl>

namespace kx::design {

/// Locations in the web views' own scheme for the files of the view library's bundle
/// ("keldrix-bundle://design/<file>"). Generated pages are loaded from it instead of from a file
/// location: they reach the shipped faces through it, and since they are not local pages the web
/// engine lets them show pictures from http and https servers, while it keeps every local file out
/// of their reach. The web engine module serves the scheme.
class BundleLocation {
public:
    static constexpr const char *scheme = "keldrix-bundle";
    static constexpr const char *host = "design";

    /// The base location of generated pages: the bundle's own folder.
    static QUrl baseLocation();
    /// The location of a file of the bundle `bundle` (relative paths are kept).
    static QUrl location(const QString &bundle, const QString &file);
};

} // namespace kx::design
