#pragma once

#include "platform/vici/ViciMessage.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace kx::vici {

/// A blocking VICI connection for where no event loop runs any more (a
/// process that is going down). One command at a time; each waits at most
/// the given time.
class ViciBlockingClient {
public:
    ViciBlockingClient() = default;
    ~ViciBlockingClient();
    ViciBlockingClient(const ViciBlockingClient &) = delete;
    ViciBlockingClient &operator=(const ViciBlockingClient &) = delete;

    /// Throws ViciConnectionError.
    void connectTo(const QString &socketPath, std::chrono::milliseconds timeout);
    /// Sends a command and returns its reply. Throws ViciError.
    ViciMessage request(const QByteArray &command, const ViciMessage &message);

private:
    void writeAll(const QByteArray &bytes);
    QByteArray readExactly(qsizetype count);

    int m_fd = -1;
};

} // namespace kx::vici
