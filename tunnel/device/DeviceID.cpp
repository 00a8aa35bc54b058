/*
 * Derives a device identifier from the primary Ethernet-type interface under sysfs class/net,
 * preferring the permanent hardware address that rtnetlink reports over the current one in sysfs.
 * getDeviceID scans the interface directories and keeps the lowest-indexed one backed by a real
 * device. It then asks the lookup for that interface's permanent address, passing its index and
 * name. askLink sends one RTM_GETLINK, and permanentHardwareAddress rejects a reply whose name
 * differs. The sysfs root is a process-wide setting, "/sys" by default.
 */
#include "tunnel/device/DeviceID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kx {

namespace {

// ARPHRD_ETHER: Ethernet and the interfaces that present themselves as such (Wi-Fi included).
constexpr int etherType = 1;

QString &sysfsRootSetting()
{
    static QString root = QStringLiteral("/sys");
    return root;
}

std::optional<QByteArray> readAttribute(const QString &directory, const QString &name)
{
    QFile file(directory + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 4096 bytes and trims whitespace, so the trailing newline of a sysfs attribute
    // is dropped; an unreadable file gives nothing.
    return file.read(4096).trimmed();
}

// Normalises a colon-separated address to two lower-case hex digits per part: "0:1A:b" gives
// "00:1a:0b". Empty text gives an empty string, not nothing. A part that is empty, not hex or
// longer than two digits makes the whole result nothing.
std::optional<QString> formatAddress(const QByteArray &text)
{
    if (text.isEmpty())
        return QString();
    QStringList pairs;
    for (const QByteArray &part : text.split(':')) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (!ok || part.size() > 2 || value > 0xff)
            return std::nullopt;
        pairs << QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
    }
    return pairs.join(QLatin1Char(':'));
}

// Formats raw bytes, so {0x00, 0xAB} gives "00:ab"; the cast through quint8 keeps bytes above 0x7f
// from turning negative.
QString formatBytes(const QByteArray &bytes)
{
    QStringList pairs;
    for (const char byte : bytes)
        pairs << QStringLiteral("%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0'));
    return pairs.join(QLatin1Char(':'));
}

/// One RTM_GETLINK for `index`; the reply's name and permanent address.
struct LinkReply {
    QString name;
    std::optional<QByteArray> permanentAddress;
};

std::optional<LinkReply> askLink(int index)
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return std::nullopt;
    // The one-second receive time-out keeps recv from blocking when the kernel sends no reply.
    timeval timeout { 1, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request {};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    request.info.ifi_index = index;
    std::optional<LinkReply> reply;
    alignas(nlmsghdr) char buffer[32768];
    // A short send or a failed recv leaves reply empty. Only one recv is made; the loop walks the
    // messages in that datagram and stops at the first RTM_NEWLINK for this index.
    if (::send(fd, &request, request.header.nlmsg_len, 0) == ssize_t(request.header.nlmsg_len)) {
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        int remaining = int(received);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); received > 0 && NLMSG_OK(header, remaining);
             header = NLMSG_NEXT(header, remaining)) {
            if (header->nlmsg_type != RTM_NEWLINK)
                continue; // an error (no such interface) or something else: no reply
            const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
            if (info->ifi_index != index)
                continue;
            LinkReply link;
            int attributesLength = int(IFLA_PAYLOAD(header));
            for (auto *attribute = IFLA_RTA(info); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                const auto *data = static_cast<const char *>(RTA_DATA(attribute));
                const int size = int(RTA_PAYLOAD(attribute));
                // The name is cut at its terminating zero, bounded by the attribute's payload
                // size; the permanent address is kept as raw bytes.
                if (attribute->rta_type == IFLA_IFNAME)
                    link.name = QString::fromLocal8Bit(data, int(::strnlen(data, size_t(size))));
                else if (attribute->rta_type == IFLA_PERM_ADDRESS)
                    link.permanentAddress = QByteArray(data, size);
            }
            reply = link;
            break;
        }
    }
    ::close(fd);
    return reply;
}

} // namespace

std::optional<QByteArray> permanentHardwareAddress(int interfaceIndex, const QString &name)
{
    // An index of zero or below is refused without querying the kernel.
    if (interfaceIndex <= 0)
        return std::nullopt;
    const auto link = askLink(interfaceIndex);
    // The index must still name the interface sysfs showed: otherwise it is another one's address.
    if (!link || link->name != name)
        return std::nullopt;
    return link->permanentAddress;
}

QString deviceIDSysfsRoot()
{
    return sysfsRootSetting();
}

void setDeviceIDSysfsRoot(const QString &root)
{
    sysfsRootSetting() = root;
}

std::optional<QString> getDeviceID()
{
    return getDeviceID(sysfsRootSetting());
}

std::optional<QString> getDeviceID(const QString &sysfsRoot)
{
    return getDeviceID(sysfsRoot, permanentHardwareAddress);
}

std::optional<QString> getDeviceID(const QString &sysfsRoot, const PermanentAddressLookup &permanentAddress)
{
    // The primary interface: an Ethernet-type interface backed by a real device
    // (virtual ones such as bridges, veth or ifb have no "device"), lowest
    // interface index first, so the built-in adapter wins over added ones.
    const QDir netDir(sysfsRoot + QStringLiteral("/class/net"));
    QString best;
    QString bestName;
    long bestIndex = LONG_MAX;
    // Entries are visited in name order, but only the lowest ifindex counts: eth1 at 5 followed by
    // enp0s3 at 2 leaves enp0s3 chosen.
    for (const QString &name : netDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString directory = netDir.filePath(name);
        const auto type = readAttribute(directory, QStringLiteral("type"));
        if (!type || type->toInt() != etherType)
            continue;
        if (!QFileInfo::exists(directory + QStringLiteral("/device")))
            continue;
        const auto indexText = readAttribute(directory, QStringLiteral("ifindex"));
        bool ok = false;
        // An interface with a missing or unparsable ifindex is skipped, as is one without a
        // readable type file.
        const long index = indexText ? indexText->toLong(&ok) : 0;
        if (!ok)
            continue;
        if (index < bestIndex) {
            bestIndex = index;
            best = directory;
            bestName = name;
        }
    }
    if (best.isEmpty())
        return std::nullopt;
    // A permanent address from the lookup is formatted byte by byte. Otherwise the current sysfs
    // address text is normalised, and an unreadable address file gives nothing.
    if (const auto permanent = permanentAddress(int(bestIndex), bestName))
        return formatBytes(*permanent);
    const auto address = readAttribute(best, QStringLiteral("address"));
    if (!address)
        return std::nullopt;
    return formatAddress(*address);
}

} // namespace kx
