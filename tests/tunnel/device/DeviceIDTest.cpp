/*
 * Tests getDeviceID, which picks the primary Ethernet interface from a sysfs tree and returns its
 * hardware address as lower-case colon-separated text. SysfsFixture builds a temporary class/net
 * tree from Interface entries. The lookup callback stands in for the kernel's permanent-address
 * query, which getDeviceID asks only for the interface it chose. The root that getDeviceID() reads
 * by default is a global setting, and the last test changes it and then restores it.
 */
#include "tunnel/device/DeviceID.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace kx;

namespace {

// One entry under class/net, written out as the files the lookup reads.
struct Interface {
    const char *name;
    // The cases use 1 for Ethernet, 772 for loopback and 32 for InfiniBand.
    int type; // ARPHRD_* number
    int index;
    const char *address;
    // Creates a device subdirectory; the cases show that interfaces without one, such as bridges
    // and veths, are never chosen.
    bool hasDevice; // backed by hardware rather than virtual
};

// A sysfs tree with the class/net entries the lookup reads.
class SysfsFixture {
public:
    // Writes type, ifindex and address as newline-terminated text, in the same form sysfs uses.
    explicit SysfsFixture(std::initializer_list<Interface> interfaces)
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("class/net"));
        for (const Interface &i : interfaces) {
            const QString path = m_dir.path() + QStringLiteral("/class/net/") + QString::fromUtf8(i.name);
            root.mkpath(path);
            write(path + "/type", QByteArray::number(i.type) + "\n");
            write(path + "/ifindex", QByteArray::number(i.index) + "\n");
            write(path + "/address", QByteArray(i.address) + "\n");
            if (i.hasDevice)
                root.mkpath(path + "/device");
        }
    }
    QString root() const { return m_dir.path(); }

private:
    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Deleted with the fixture, so each case reads a fresh tree.
    QTemporaryDir m_dir;
};

// Reports no permanent address, so the result comes only from the sysfs address file.
std::optional<QByteArray> noPermanentAddress(int, const QString &)
{
    return std::nullopt;
}

} // namespace

// Only type-1 interfaces with a device take part, and the lowest ifindex wins. With eth1 at index
// 5 and wlan0 at 3, wlan0 is picked. An empty address file gives an empty text, while an address
// that cannot be parsed gives nullopt.
TEST(DeviceIDTest, PicksThePrimaryEthernetInterface)
{
    struct Case {
        const char *name;
        std::initializer_list<Interface> interfaces;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "one adapter", { { "eth0", 1, 2, "00:1a:2b:3c:4d:5e", true } }, QStringLiteral("00:1a:2b:3c:4d:5e") },
        { "upper-case digits are written in lower case", { { "enp3s0", 1, 2, "00:1A:2B:3C:4D:5E", true } },
            QStringLiteral("00:1a:2b:3c:4d:5e") },
        { "loopback and virtual interfaces do not count",
            { { "lo", 772, 1, "00:00:00:00:00:00", false }, { "br0", 1, 2, "aa:aa:aa:aa:aa:aa", false },
                { "veth1", 1, 3, "bb:bb:bb:bb:bb:bb", false }, { "eth0", 1, 7, "02:fc:00:00:00:01", true } },
            QStringLiteral("02:fc:00:00:00:01") },
        { "lowest interface index wins, not the name",
            { { "eth1", 1, 5, "00:00:00:00:00:05", true }, { "wlan0", 1, 3, "00:00:00:00:00:03", true } },
            QStringLiteral("00:00:00:00:00:03") },
        { "no Ethernet interface", { { "lo", 772, 1, "00:00:00:00:00:00", false } }, std::nullopt },
        { "only virtual Ethernet", { { "ifb0", 1, 2, "e6:dd:30:6b:03:bd", false } }, std::nullopt },
        { "non-Ethernet hardware", { { "ib0", 32, 2, "80:00:00:48:fe:80", true } }, std::nullopt },
        { "empty address gives the empty text", { { "eth0", 1, 2, "", true } }, QString() },
        { "garbled address gives nothing", { { "eth0", 1, 2, "zz:1a", true } }, std::nullopt },
    };
    for (const Case &c : cases) {
        SysfsFixture sysfs(c.interfaces);
        EXPECT_EQ(getDeviceID(sysfs.root(), noPermanentAddress), c.expected) << c.name;
    }
}

TEST(DeviceIDTest, ThePermanentAddressWinsOverTheCurrentOne)
{
    struct Case {
        const char *name;
        std::map<QString, QByteArray> permanent; // what the kernel reports, by interface name
        std::optional<QString> expected;
    };
    const Case cases[] = {
        { "randomised current address: the permanent one", { { "eth0", QByteArray::fromHex("001a2b3c4d5e") } },
            QStringLiteral("00:1a:2b:3c:4d:5e") },
        { "none reported: the current one", {}, QStringLiteral("3a:7f:01:22:9c:10") },
        { "only another interface has one", { { "wlan0", QByteArray::fromHex("0011223344ff") } },
            QStringLiteral("3a:7f:01:22:9c:10") },
    };
    for (const Case &c : cases) {
        SysfsFixture sysfs(
            { { "eth0", 1, 2, "3a:7f:01:22:9c:10", true }, { "wlan0", 1, 3, "aa:bb:cc:dd:ee:ff", true } });
        // Records every call, so the test can check that the kernel is asked only about the chosen
        // interface.
        QList<std::pair<int, QString>> asked;
        const auto lookup = [&](int index, const QString &name) -> std::optional<QByteArray> {
            asked.append({ index, name });
            const auto it = c.permanent.find(name);
            return it == c.permanent.end() ? std::nullopt : std::optional(it->second);
        };
        EXPECT_EQ(getDeviceID(sysfs.root(), lookup), c.expected) << c.name;
        // eth0 has index 2, which is lower than wlan0's 3, so it is the only interface asked
        // about, even when wlan0 has a permanent address.
        EXPECT_EQ(asked, (QList<std::pair<int, QString>> { { 2, "eth0" } })) << "only the primary interface is asked";
    }
}

TEST(DeviceIDTest, NoNetClassDirectoryGivesNothing)
{
    QTemporaryDir empty;
    EXPECT_EQ(getDeviceID(empty.path()), std::nullopt);
}

// The default root is "/sys". With no lookup passed, the real kernel is asked, finds no interface
// at index 999999 and leaves the fixture's address in place.
TEST(DeviceIDTest, TheSysfsRootIsASetting)
{
    // An index no machine has: the kernel is asked, but it knows no such interface.
    SysfsFixture sysfs({ { "kxfake0", 1, 999999, "00:1a:2b:3c:4d:5e", true } });
    const QString previous = deviceIDSysfsRoot();
    EXPECT_EQ(previous, "/sys");
    setDeviceIDSysfsRoot(sysfs.root());
    EXPECT_EQ(getDeviceID(), QStringLiteral("00:1a:2b:3c:4d:5e"));
    // Repeated calls over an unchanged tree give the same identifier.
    EXPECT_EQ(getDeviceID(), getDeviceID());
    // Restores the global root so that later tests read the real sysfs.
    setDeviceIDSysfsRoot(previous);
}
