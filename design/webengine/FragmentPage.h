#pragma once

#include <QWebEnginePage>

namespace kx::design {

class LocalFileGuard;

/// The page that shows an HTML fragment from the service: scripts inside it do not run
/// (the application still measures the page through its own script world), its
/// background is transparent, and it may read no local file outside `fontDirectory`.
/// A sealed page stays the fragment it was given: it follows no link or refresh, opens no
/// window, and takes no frame, object, embed or style sheet from the network.
class FragmentPage : public QWebEnginePage {
    Q_OBJECT
public:
    enum class Sealing { open, sealed };

    explicit FragmentPage(const QString &fontDirectory, QObject *parent = nullptr);
    FragmentPage(const QString &fontDirectory, Sealing sealing, QObject *parent = nullptr);

    bool isSealed() const { return m_sealing == Sealing::sealed; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    LocalFileGuard *m_guard;
    Sealing m_sealing = Sealing::open;
    /// The fragment's own load has been let through.
    bool m_firstLoadAccepted = false;
};

} // namespace kx::design
