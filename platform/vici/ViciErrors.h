#pragma once

#include <QByteArray>
#include <stdexcept>
#include <string>

namespace kx::vici {

/// Every failure of the VICI layer.
class ViciError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Bytes on the socket that do not form a valid packet or message. The
/// connection they came from cannot be trusted any more.
class ViciProtocolError : public ViciError {
public:
    using ViciError::ViciError;
};

/// The socket could not be reached, closed, or did not answer in time.
class ViciConnectionError : public ViciError {
public:
    using ViciError::ViciError;
};

/// The daemon took the connection but did not accept it or answer in time: it runs, and hangs.
class ViciTimeoutError : public ViciConnectionError {
public:
    using ViciConnectionError::ViciConnectionError;
};

/// The daemon does not know the command or event that was asked for.
class ViciUnknownCommandError : public ViciError {
public:
    explicit ViciUnknownCommandError(const QByteArray &name)
        : ViciError("unknown VICI command or event: " + name.toStdString())
        , m_name(name)
    { }
    const QByteArray &name() const { return m_name; }

private:
    QByteArray m_name;
};

/// A command the daemon answered with success = no; carries its errmsg.
class ViciCommandError : public ViciError {
public:
    ViciCommandError(const QByteArray &command, const QByteArray &message)
        : ViciError(command.toStdString() + " failed: " + message.toStdString())
        , m_command(command)
        , m_message(message)
    { }
    const QByteArray &command() const { return m_command; }
    const QByteArray &message() const { return m_message; }

private:
    QByteArray m_command;
    QByteArray m_message;
};

} // namespace kx::vici
