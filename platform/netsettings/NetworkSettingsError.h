#pragma once

#include <QString>
#include <stdexcept>

namespace kx {

/// Applying tunnel network settings failed: a value was not an address, or a
/// system command refused it.
class NetworkSettingsError : public std::runtime_error {
public:
    explicit NetworkSettingsError(const QString &message)
        : std::runtime_error(message.toStdString())
    { }
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace kx
