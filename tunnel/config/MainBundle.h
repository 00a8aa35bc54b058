#pragma once

#include <QString>

namespace kx {

/// The running executable's bundle identifier: the application's is
/// "net.ZORVENTIAL.KELDRIXforMac", the extension's that plus ".systemextension".
/// Each executable sets it once at start; empty until then.
class MainBundle {
public:
    static QString identifier();
    static void setIdentifier(const QString &identifier);
};

/// Name of the directory under the shared base ("/var/tmp/") that holds the
/// token and status files: the identifier without a trailing extension
/// component, so the application and its extension find the same place.
QString sharedStoreDirectoryName();
QString sharedStoreDirectoryName(const QString &bundleIdentifier);

/// The identifier without its last component (the extension's gives the
/// application's); empty for an identifier without a dot.
QString appGroupBaseIdentifier();
QString appGroupBaseIdentifier(const QString &bundleIdentifier);

} // namespace kx
