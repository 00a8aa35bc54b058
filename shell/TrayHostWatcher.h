#pragma once

#include <QObject>
#include <memory>

class QDBusServiceWatcher;
class QSocketNotifier;

namespace kx {

/// Whether a tray is there to show the application's icon: a StatusNotifierWatcher on
/// the session bus with a registered host, or an XEmbed tray (the owner of the display's
/// system-tray selection). Found out without QSystemTrayIcon: the toolkit chooses between
/// its D-Bus and XEmbed trays once, at its first tray call, and keeps that choice for the
/// process, so asking before a tray exists would tie the application to a kind of tray
/// that may never come.
class TrayHostWatcher : public QObject {
    Q_OBJECT
public:
    explicit TrayHostWatcher(QObject *parent = nullptr);
    ~TrayHostWatcher() override;

    /// Asks the display each time: an XEmbed tray can go away without a word.
    bool isAvailable() { return m_statusNotifierHost || xembedTray(); }

signals:
    /// A tray came or went.
    void availableChanged(bool available);

private slots:
    void queryStatusNotifierHost();

private:
    struct XEmbed;

    void setStatusNotifierHost(bool registered);
    void watchXEmbed();
    bool xembedTray();
    void readXEvents();
    void announce();

    QDBusServiceWatcher *m_serviceWatcher = nullptr;
    bool m_statusNotifierHost = false;
    std::unique_ptr<XEmbed> m_xembed;
    QSocketNotifier *m_xNotifier = nullptr;
    bool m_announced = false;
};

} // namespace kx
