/*
 * Opens a rtnetlink route socket subscribed to link, IPv4 address and IPv4 route events, and a
 * QSocketNotifier calls onReadable whenever it has data. onReadable drains the socket, runs each
 * message through isRelevant, and on any relevant change restarts a single-shot debounce timer.
 * Only when that timer fires does the callback receive currentStatus(), which reads the interfaces
 * directly with getifaddrs rather than from the messages. startTracking and stopTracking share
 * m_fd, m_notifier and m_callback, and startTracking stops any earlier watch first.
 */
#include "tunnel/reachability/NetworkReachability.h"

#include <QSocketNotifier>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kx {

NetworkReachability::NetworkReachability(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    // Because onReadable restarts this timer, a burst of changes gives one callback. Example with
    // the default 1000 ms: changes at 0 ms and 400 ms yield a single callback at 1400 ms.
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        // stopTracking clears the callback and stops the timer, so a timeout after a stop does
        // nothing.
        if (m_callback)
            m_callback(currentStatus());
    });
}

NetworkReachability::~NetworkReachability()
{
    stopTracking();
}

bool NetworkReachability::startTracking(std::function<void(int)> callback)
{
    stopTracking();
    // The socket is non-blocking because onReadable reads until recv fails. On a blocking socket
    // the last read would block the event loop.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    // A failed bind closes the socket. The object is left untracking, as stopTracking already
    // cleared it.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_callback = std::move(callback);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetworkReachability::onReadable);
    return true;
}

void NetworkReachability::stopTracking()
{
    m_debounce.stop();
    m_callback = nullptr;
    if (m_notifier) {
        // The notifier is disabled before its deferred deletion and before the descriptor is
        // closed, so no activation can reach onReadable for a closed descriptor.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool NetworkReachability::isRelevant(const void *data, int length) const
{
    const auto *header = static_cast<const nlmsghdr *>(data);
    // Rejects a buffer shorter than a header, or a header claiming more bytes than were given.
    if (length < int(sizeof(nlmsghdr)) || int(header->nlmsg_len) > length)
        return false;
    // Returns an empty name when the index no longer belongs to any interface.
    auto nameOf = [](int index) {
        char name[IF_NAMESIZE] = {};
        return ::if_indextoname(unsigned(index), name) ? QString::fromLocal8Bit(name) : QString();
    };
    switch (header->nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK: {
        const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
        // A deleted link has no name to look up any more: read it from the message.
        int attributesLength = int(IFLA_PAYLOAD(header));
        for (auto *attribute = IFLA_RTA(info); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            // The first name attribute decides. The index lookup is only a fallback when the
            // message carries no name.
            if (attribute->rta_type == IFLA_IFNAME)
                return !m_ignored.contains(QString::fromLocal8Bit(static_cast<const char *>(RTA_DATA(attribute))));
        }
        return !m_ignored.contains(nameOf(info->ifi_index));
    }
    case RTM_NEWADDR:
    case RTM_DELADDR: {
        const auto *info = static_cast<const ifaddrmsg *>(NLMSG_DATA(header));
        int attributesLength = int(IFA_PAYLOAD(header));
        for (auto *attribute = IFA_RTA(info); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == IFA_LABEL)
                return !m_ignored.contains(QString::fromLocal8Bit(static_cast<const char *>(RTA_DATA(attribute))));
        }
        return !m_ignored.contains(nameOf(int(info->ifa_index)));
    }
    case RTM_NEWROUTE:
    case RTM_DELROUTE: {
        const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(header));
        // Routes with the tunnel layer's own protocol number (75 by default) and routes in the
        // local table never count as changes.
        if (route->rtm_protocol == m_options.ownRouteProtocol || route->rtm_table == RT_TABLE_LOCAL)
            return false;
        int attributesLength = int(RTM_PAYLOAD(header));
        for (auto *attribute = RTM_RTA(route); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type == RTA_OIF) {
                const QString name = nameOf(*static_cast<const int *>(RTA_DATA(attribute)));
                // Routes of an interface that is gone go with it: its own link message is the change.
                return !name.isEmpty() && !m_ignored.contains(name);
            }
        }
        // A route without an output-interface attribute counts as a change.
        return true;
    }
    default:
        return false;
    }
}

void NetworkReachability::onReadable()
{
    // A 16384-byte buffer aligned for nlmsghdr. One recv returns one datagram, which may hold
    // several messages walked by NLMSG_NEXT.
    alignas(nlmsghdr) char buffer[16384];
    bool changed = false;
    for (;;) {
        const ssize_t received = ::recv(m_fd, buffer, sizeof buffer, 0);
        // Both 0 and -1 end the drain. On this non-blocking socket, -1 includes the case where it
        // is empty.
        if (received <= 0)
            break;
        int remaining = int(received);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (isRelevant(header, int(header->nlmsg_len)))
                changed = true;
        }
    }
    // The timer starts only when some message of the drained batch was relevant.
    if (changed)
        m_debounce.start(m_options.debounce);
}

// Returns reachableViaWiFi for the first interface that has an IPv4 address, is up, is not
// loopback and is not ignored. Returns notReachable when there is none or getifaddrs fails. It
// never returns reachableViaWWAN.
int NetworkReachability::currentStatus() const
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return notReachable;
    int status = notReachable;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        if (m_ignored.contains(QString::fromLocal8Bit(entry->ifa_name)))
            continue;
        status = reachableViaWiFi;
        break;
    }
    ::freeifaddrs(list);
    return status;
}

} // namespace kx
