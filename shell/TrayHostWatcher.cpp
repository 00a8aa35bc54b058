/*
 * Tracks whether any tray exists from two sources. On the session bus it asks a
 * StatusNotifierWatcher's IsStatusNotifierHostRegistered property without waiting, again whenever
 * the watcher or its host comes or goes. Under xcb a private X connection watches the root window
 * for MANAGER client messages and asks who owns the system-tray selection. Both paths end in
 * announce(), which emits availableChanged only when isAvailable() differs from the last announced
 * value.
 */
#include "shell/TrayHostWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <xcb/xcb.h>

namespace kx {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Gives XCB_ATOM_NONE when the server sends no reply; the reply is freed either way.
xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

/// A display connection of our own: listening on the root window for a tray's
/// announcement must not change the event mask the toolkit's connection chose there.
struct TrayHostWatcher::XEmbed {
    xcb_connection_t *connection = nullptr;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;

    ~XEmbed()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

TrayHostWatcher::TrayHostWatcher(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A watcher appearing triggers a fresh property query, while its loss clears the host flag
        // directly, as there is nothing left to ask.
        m_serviceWatcher = new QDBusServiceWatcher(kWatcherService, bus,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
        connect(
            m_serviceWatcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHostWatcher::queryStatusNotifierHost);
        connect(m_serviceWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setStatusNotifierHost(false); });
        // A watcher that is already there may get its host only later.
        bus.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierHostRegistered"),
            this, SLOT(queryStatusNotifierHost()));
        bus.connect(kWatcherService, kWatcherPath, kWatcherInterface, QStringLiteral("StatusNotifierHostUnregistered"),
            this, SLOT(queryStatusNotifierHost()));
        queryStatusNotifierHost();
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        watchXEmbed();
    // The bus query is still pending here, so this seed reflects only the XEmbed check; a host
    // found later arrives as a change.
    m_announced = isAvailable();
}

TrayHostWatcher::~TrayHostWatcher()
{
    // The notifier goes before the connection that owns its descriptor.
    delete m_xNotifier;
}

void TrayHostWatcher::queryStatusNotifierHost()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asked without waiting: a bus that is slow to answer must not hold the window.
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        // An error reply, such as no watcher on the bus, counts as no host.
        finished->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *finished;
        setStatusNotifierHost(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatcher::setStatusNotifierHost(bool registered)
{
    m_statusNotifierHost = registered;
    announce();
}

void TrayHostWatcher::watchXEmbed()
{
    int screen = 0;
    auto xembed = std::make_unique<XEmbed>();
    // A null display name takes the display from the environment and fills in its default screen;
    // on a connection error the early return still disconnects through XEmbed's destructor.
    xembed->connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(xembed->connection))
        return;
    // The selection name carries the screen number: screen 0 gives _NET_SYSTEM_TRAY_S0.
    xembed->selection = internAtom(xembed->connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    xembed->manager = internAtom(xembed->connection, "MANAGER");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xembed->connection));
    // Walks to the chosen screen's root window; a screen number past the list leaves rem at zero
    // and the watch is given up.
    for (int i = 0; i < screen && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    // A new tray announces itself to the root window's structure listeners (MANAGER).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(xembed->connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(xembed->connection);
    // Kept only once fully set up, so a non-null m_xembed means the root window is being watched.
    m_xembed = std::move(xembed);
    m_xNotifier = new QSocketNotifier(xcb_get_file_descriptor(m_xembed->connection), QSocketNotifier::Read, this);
    connect(m_xNotifier, &QSocketNotifier::activated, this, &TrayHostWatcher::readXEvents);
}

bool TrayHostWatcher::xembedTray()
{
    if (!m_xembed || m_xembed->selection == XCB_ATOM_NONE)
        return false;
    xcb_connection_t *connection = m_xembed->connection;
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_xembed->selection), nullptr);
    // Owned means some window holds the selection now; a failed request counts as not owned.
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    // Waiting for the reply may have read an announcement off the socket, where the
    // notifier no longer sees it.
    QTimer::singleShot(0, this, &TrayHostWatcher::readXEvents);
    return owned;
}

void TrayHostWatcher::readXEvents()
{
    if (!m_xembed)
        return;
    bool announced = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_xembed->connection)) {
        // The top bit of response_type marks events sent by another client, as a tray's MANAGER
        // message is, so it is masked off.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            // Only a MANAGER message whose second data word names this screen's tray selection
            // counts as an announcement.
            announced |= message->type == m_xembed->manager && message->data.data32[1] == m_xembed->selection;
        }
        std::free(event);
    }
    // The notifier is released through deleteLater because this may run inside its own activated
    // signal.
    if (xcb_connection_has_error(m_xembed->connection)) {
        // The display went away; nothing more will come from it.
        m_xNotifier->setEnabled(false);
        m_xNotifier->deleteLater();
        m_xNotifier = nullptr;
        m_xembed.reset();
    }
    // A tray going away is not seen here; it shows only at the next isAvailable() call.
    if (announced)
        announce();
}

void TrayHostWatcher::announce()
{
    const bool available = isAvailable();
    // Equal states are swallowed, so listeners get one signal per change.
    if (available == m_announced)
        return;
    m_announced = available;
    emit availableChanged(available);
}

} // namespace kx
