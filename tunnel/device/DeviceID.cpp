#include "tunnel/device/DeviceID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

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
    return file.read(4096).trimmed();
}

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

} // namespace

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
    // The primary interface: an Ethernet-type interface backed by a real device
    // (virtual ones such as bridges, veth or ifb have no "device"), lowest
    // interface index first, so the built-in adapter wins over added ones.
    const QDir netDir(sysfsRoot + QStringLiteral("/class/net"));
    QString best;
    long bestIndex = LONG_MAX;
    for (const QString &name : netDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString directory = netDir.filePath(name);
        const auto type = readAttribute(directory, QStringLiteral("type"));
        if (!type || type->toInt() != etherType)
            continue;
        if (!QFileInfo::exists(directory + QStringLiteral("/device")))
            continue;
        const auto indexText = readAttribute(directory, QStringLiteral("ifindex"));
        bool ok = false;
        const long index = indexText ? indexText->toLong(&ok) : 0;
        if (!ok)
            continue;
        if (index < bestIndex) {
            bestIndex = index;
            best = directory;
        }
    }
    if (best.isEmpty())
        return std::nullopt;
    const auto address = readAttribute(best, QStringLiteral("address"));
    if (!address)
        return std::nullopt;
    return formatAddress(*address);
}

} // namespace kx
