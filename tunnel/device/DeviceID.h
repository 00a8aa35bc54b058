#pragma once

#include <QString>
#include <optional>

namespace kx {

/// The device identifier sent to the web API: the hardware address of the
/// primary Ethernet-class interface, lower-case hex pairs joined by ":".
/// Nothing when the machine has no such interface. Reads sysfs anew each call.
std::optional<QString> getDeviceID();

/// The same, below another sysfs root (the directory that holds "class/net").
std::optional<QString> getDeviceID(const QString &sysfsRoot);

/// Where getDeviceID() looks; "/sys" unless changed.
QString deviceIDSysfsRoot();
void setDeviceIDSysfsRoot(const QString &root);

} // namespace kx
