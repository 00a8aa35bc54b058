#pragma once

#include <QString>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace kx::design {

/// Lets a page read local files only inside one directory. The fragment pages are
/// loaded from the font bundle's location so that they can use the shipped faces; this
/// keeps the fragments, which come from the service, away from every other local file.
/// A sealed page also loads nothing remote but pictures: no frame, object, embed or style
/// sheet from the network, and no page in place of its own.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit LocalFileGuard(QString allowedDirectory, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    /// Whether a request for `url` may go ahead.
    bool allows(const QUrl &url) const;
    /// Whether a request for `url` of the given kind may go ahead.
    bool allows(const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type) const;

    void setSealed(bool sealed) { m_sealed = sealed; }
    bool isSealed() const { return m_sealed; }

private:
    QString m_allowedDirectory;
    bool m_sealed = false;
};

} // namespace kx::design
