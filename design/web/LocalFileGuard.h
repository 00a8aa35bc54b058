#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

namespace kx::design {

/// Lets a page read local files only inside one directory. The fragment pages are
/// loaded from the font bundle's location so that they can use the shipped faces; this
/// keeps the fragments, which come from the service, away from every other local file.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit LocalFileGuard(QString allowedDirectory, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    /// Whether a request for `url` may go ahead.
    bool allows(const QUrl &url) const;

private:
    QString m_allowedDirectory;
};

} // namespace kx::design
