/*
 * Checks that NetworkReachability::isRelevant, given one raw rtnetlink message, reports changes of
 * the underlying network but not those the tunnel causes. The helpers build each message by hand
 * as a byte buffer with one attribute: an interface name for links and an output interface index
 * for routes. A table of cases pairs each message with the expected answer.
 */
#include "tunnel/reachability/NetworkReachability.h"

#include <cstring>
#include <gtest/gtest.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <vector>

using namespace kx;

namespace {

// Builds one rtnetlink message: header, family header, attributes.
template <typename Family>
std::vector<char> message(int type, const Family &family, int attributeType, const void *data, int size)
{
    // Room for the netlink header and the family header, aligned, plus one aligned attribute; the
    // vector starts zeroed, so every header field not set below is 0.
    std::vector<char> buffer(NLMSG_SPACE(sizeof(Family)) + RTA_SPACE(size));
    auto *header = reinterpret_cast<nlmsghdr *>(buffer.data());
    header->nlmsg_len = NLMSG_LENGTH(sizeof(Family)) + RTA_LENGTH(size);
    header->nlmsg_type = type;
    std::memcpy(NLMSG_DATA(header), &family, sizeof(Family));
    auto *attribute = reinterpret_cast<rtattr *>(buffer.data() + NLMSG_SPACE(sizeof(Family)));
    attribute->rta_type = attributeType;
    attribute->rta_len = RTA_LENGTH(size);
    std::memcpy(RTA_DATA(attribute), data, size);
    return buffer;
}

std::vector<char> link(int type, const char *name)
{
    ifinfomsg info {};
    // The length counts the terminating NUL, so "eth0" gives a 5-byte attribute.
    return message(type, info, IFLA_IFNAME, name, int(std::strlen(name)) + 1);
}

std::vector<char> route(int type, unsigned char protocol, unsigned char table, int outputInterface)
{
    rtmsg info {};
    info.rtm_family = AF_INET;
    info.rtm_protocol = protocol;
    info.rtm_table = table;
    return message(type, info, RTA_OIF, &outputInterface, sizeof outputInterface);
}

TEST(NetworkReachabilityTest, OnlyChangesOfTheNetworkCountNotThoseOfTheTunnel)
{
    NetworkReachability reachability;
    reachability.ignoreInterface("kxtun0");
    // Loopback exists in every network namespace, so its index is valid wherever the test runs.
    const int loopback = int(if_nametoindex("lo"));
    // Counts up from 1048576 to the first index with no interface, so the route below names a
    // device that is certainly absent.
    int goneIndex = 1 << 20;
    char name[IF_NAMESIZE];
    while (if_indextoname(unsigned(goneIndex), name))
        ++goneIndex;
    struct Case {
        const char *name;
        std::vector<char> bytes;
        bool relevant;
    };
    const Case cases[] = {
        { "uplink appears", link(RTM_NEWLINK, "eth0"), true },
        { "uplink goes", link(RTM_DELLINK, "eth0"), true },
        { "tunnel device appears", link(RTM_NEWLINK, "kxtun0"), false },
        { "tunnel device goes", link(RTM_DELLINK, "kxtun0"), false },
        { "our own route", route(RTM_NEWROUTE, 75, RT_TABLE_MAIN, loopback), false },
        { "system route", route(RTM_NEWROUTE, RTPROT_BOOT, RT_TABLE_MAIN, loopback), true },
        { "local table", route(RTM_NEWROUTE, RTPROT_KERNEL, RT_TABLE_LOCAL, loopback), false },
        // The kernel's routes of the tunnel device, withdrawn once the device is gone.
        { "route of a gone interface", route(RTM_DELROUTE, RTPROT_KERNEL, RT_TABLE_MAIN, goneIndex), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(reachability.isRelevant(c.bytes.data(), int(c.bytes.size())), c.relevant) << c.name;

    // A second ignored name adds to the first: a system route on lo, which counted above, stops
    // counting once lo is ignored.
    reachability.ignoreInterface("lo");
    const auto onIgnored = route(RTM_DELROUTE, RTPROT_BOOT, RT_TABLE_MAIN, loopback);
    EXPECT_FALSE(reachability.isRelevant(onIgnored.data(), int(onIgnored.size())));
}

} // namespace
