// A minimal tray host for tests: owns org.kde.StatusNotifierWatcher on the session bus,
// says a host is registered, and prints each item that registers ("item <service>").
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <cstdio>

// It is exported at /StatusNotifierWatcher; QDBusContext gives its slots the message of the
// caller.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // The host always reads as registered, so items register with this watcher;
    // RegisterStatusNotifierHost accepts and ignores any host.
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public slots:
    void RegisterStatusNotifierItem(const QString &service)
    {
        // An object path is prefixed with the caller's bus name, so a caller ":1.42" sending
        // "/StatusNotifierItem" is listed as ":1.42/StatusNotifierItem"; a bus name is kept as
        // given, and repeats are appended again.
        const QString item = service.startsWith(u'/') ? message().service() + service : service;
        m_items.append(item);
        std::printf("item %s\n", qUtf8Printable(item));
        // Flushing lets a test reading the pipe see each line at once.
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString &) { }

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name is owned, so clients never see the name without it;
    // either failure exits with 1.
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties)
        || !bus.registerService("org.kde.StatusNotifierWatcher")) {
        std::fprintf(stderr, "sni-watcher: cannot own org.kde.StatusNotifierWatcher\n");
        return 1;
    }
    // "ready" is printed only after the name is owned, so a test can wait for it before starting
    // the tray items.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "sni-watcher.moc"
