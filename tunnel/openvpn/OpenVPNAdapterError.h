#pragma once

#include <QString>
#include <QVariantMap>
#include <stdexcept>

namespace kx {

/// An error of the OpenVPN adapter layer. The user information carries the
/// fatal flag and the engine's message, as the provider reads them.
class OpenVPNAdapterError : public std::runtime_error {
public:
    enum class Code {
        configurationRefused, ///< the profile carries a directive a client may not run
        credentialsRefused,
        engineFailed, ///< openvpn could not be started or ended on its own
        engineError, ///< a fatal report of the engine (>FATAL, authentication failure, time-out)
        networkSettingsFailed,
    };

    static constexpr auto kFatalKey = "fatal";
    static constexpr auto kMessageKey = "message";

    OpenVPNAdapterError(Code code, const QString &message, bool fatal = false)
        : std::runtime_error(message.toStdString())
        , m_code(code)
        , m_message(message)
        , m_fatal(fatal)
    { }

    Code code() const { return m_code; }
    QString message() const { return m_message; }
    bool isFatal() const { return m_fatal; }
    QString description() const
    {
        return QStringLiteral("OpenVPNAdapterError(%1): %2").arg(int(m_code)).arg(m_message);
    }
    QVariantMap userInfo() const
    {
        return { { QLatin1String(kFatalKey), m_fatal }, { QLatin1String(kMessageKey), m_message } };
    }

private:
    Code m_code;
    QString m_message;
    bool m_fatal;
};

} // namespace kx
