#pragma once

#include <QWebEnginePage>

namespace kx::design {

class LocalFileGuard;

/// The page that shows an HTML fragment from the service: scripts inside it do not run
/// (the application still measures the page through its own script world), its
/// background is transparent, and it may read no local file outside `fontDirectory`.
class FragmentPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit FragmentPage(const QString &fontDirectory, QObject *parent = nullptr);

private:
    LocalFileGuard *m_guard;
};

} // namespace kx::design
