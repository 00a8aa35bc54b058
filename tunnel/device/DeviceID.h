#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace kx {

/// The device identifier sent to the web API: the hardware address of the
/// primary Ethernet-class interface, lower-case hex pairs joined by ":".
/// The interface's permanent address (the one its hardware came with) is
/// taken where the kernel reports one, because desktop network managers
/// randomise the current one; the current address (sysfs) only otherwise.
/// Nothing when the machine has no such interface. Reads anew each call.
std::optional<QString> getDeviceID();

/// The permanent hardware address of an interface, or nothing when it has none.
using PermanentAddressLookup = std::function<std::optional<QByteArray>(int interfaceIndex, const QString &name)>;

/// The same, below another sysfs root (the directory that holds "class/net"),
/// asking `permanentAddress` for the chosen interface's permanent address.
std::optional<QString> getDeviceID(const QString &sysfsRoot, const PermanentAddressLookup &permanentAddress);
/// The same, with permanent addresses read through rtnetlink.
std::optional<QString> getDeviceID(const QString &sysfsRoot);

/// Asks the kernel (rtnetlink, IFLA_PERM_ADDRESS) for the permanent hardware
/// address of the interface with this index, provided it bears this name.
/// Nothing when there is no such interface or the kernel reports none.
std::optional<QByteArray> permanentHardwareAddress(int interfaceIndex, const QString &name);

/// Where getDeviceID() looks; "/sys" unless changed.
QString deviceIDSysfsRoot();
void setDeviceIDSysfsRoot(const QString &root);

} // namespace kx
