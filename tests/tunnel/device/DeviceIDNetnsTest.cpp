// The permanent-address read through rtnetlink against real interfaces in a
// network namespace of the test's own. Needs root.

#include "tunnel/device/DeviceID.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

using namespace kx;

namespace {

bool ip(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    process.waitForFinished(10000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(DeviceIDNetnsTest, AnInterfaceWithoutAPermanentAddressGivesItsCurrentOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (a network namespace of its own)";
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0);
    // A veth has no address of its own hardware: the kernel reports no permanent one.
    ASSERT_TRUE(
        ip({ "link", "add", "uplink", "address", "02:00:00:00:00:01", "type", "veth", "peer", "name", "peer0" }));
    const int index = int(::if_nametoindex("uplink"));
    ASSERT_GT(index, 0);

    struct Case {
        const char *name;
        int index;
        QString interface;
    };
    const Case cases[] = {
        { "veth", index, "uplink" },
        { "index of another interface", index, "peer0" },
        { "no such interface", 999999, "uplink" },
        { "loopback", int(::if_nametoindex("lo")), "lo" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(permanentHardwareAddress(c.index, c.interface), std::nullopt) << c.name;

    // The whole lookup over a sysfs tree that names the real interface.
    QTemporaryDir sysfs;
    const QString net = sysfs.filePath("class/net/uplink");
    QDir().mkpath(net + "/device");
    for (const auto &[name, value] :
        { std::pair { "type", QByteArray("1\n") }, std::pair { "ifindex", QByteArray::number(index) + "\n" },
            std::pair { "address", QByteArray("02:00:00:00:00:01\n") } }) {
        QFile file(net + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value);
    }
    EXPECT_EQ(getDeviceID(sysfs.path()), QStringLiteral("02:00:00:00:00:01"));
}

} // namespace
