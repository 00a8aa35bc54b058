#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace kx::design {

/// The web views' own location scheme for the files of the view library's bundle
/// ("keldrix-bundle://design/<file>"). Generated pages are loaded from it instead of from a
/// file location: they reach the shipped faces through it, and since they are not local pages the
/// web engine lets them show pictures from http and https servers, while it keeps every local
/// file out of their reach. The scheme is registered with the web engine when the program starts,
/// before its application object exists.
class BundleScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr const char *scheme = "keldrix-bundle";
    static constexpr const char *host = "design";

    /// Registers the scheme with the web engine; done once, before main() (further calls do nothing).
    static void registerScheme();
    /// Serves the bundle on `profile` (once per profile).
    static void serveOn(QWebEngineProfile *profile);

    /// The base location of generated pages: the bundle's own folder.
    static QUrl baseLocation();
    /// The location of a file of the bundle `bundle` (relative paths are kept).
    static QUrl location(const QString &bundle, const QString &file);

    explicit BundleScheme(QString bundle, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_bundle;
};

} // namespace kx::design
