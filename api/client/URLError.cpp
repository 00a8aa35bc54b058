/*
 * Builds each URLError's message once, at construction, and names every code; what() then returns
 * a pointer into that stored string, valid as long as the exception lives.
 */
#include "api/client/URLError.h"

namespace kx {

// For Code::timedOut and the message "no whole answer within 3000 ms", the text is
// "URLError.timedOut: no whole answer within 3000 ms".
URLError::URLError(Code code, QNetworkReply::NetworkError networkError, const QString &message)
    : m_code(code)
    , m_networkError(networkError)
    , m_what(std::string("URLError.") + codeName(code) + ": " + message.toStdString())
{ }

const char *URLError::codeName(Code code)
{
    switch (code) {
    case Code::timedOut:
        return "timedOut";
    case Code::cannotFindHost:
        return "cannotFindHost";
    case Code::cannotConnectToHost:
        return "cannotConnectToHost";
    case Code::networkConnectionLost:
        return "networkConnectionLost";
    case Code::notConnectedToInternet:
        return "notConnectedToInternet";
    case Code::secureConnectionFailed:
        return "secureConnectionFailed";
    case Code::serverCertificateUntrusted:
        return "serverCertificateUntrusted";
    case Code::dataLengthExceedsMaximum:
        return "dataLengthExceedsMaximum";
    case Code::unknown:
        return "unknown";
    }
    // Reached only by a Code value outside the listed enumerators.
    return "unknown";
}

} // namespace kx
