#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace kx::design {

/// Serves the files of the view library's bundle on the web views' own scheme (see
/// BundleLocation).
class BundleScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    /// Registers the scheme with the web engine. The engine takes new schemes only before it
    /// starts: the module does this before it starts the engine (further calls do nothing).
    static void registerScheme();
    /// Serves the bundle on `profile` (once per profile).
    static void serveOn(QWebEngineProfile *profile);

    explicit BundleScheme(QString bundle, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_bundle;
};

} // namespace kx::design
