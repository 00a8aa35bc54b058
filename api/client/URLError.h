#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>
#include <string>

namespace kx {

/// A transport failure of URLSession: the request got no HTTP answer.
/// Passed through the client unchanged; cancellation is kx::CancellationError instead.
class URLError : public std::exception {
public:
    enum class Code {
        timedOut, // no complete answer within the request's time-out
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        notConnectedToInternet,
        secureConnectionFailed, // TLS failed
        serverCertificateUntrusted, // the server's certificate is not trusted
        dataLengthExceedsMaximum, // the answer's body is larger than the session takes
        unknown,
    };

    URLError(Code code, QNetworkReply::NetworkError networkError, const QString &message);

    Code code() const { return m_code; }
    QNetworkReply::NetworkError networkError() const { return m_networkError; }
    const char *what() const noexcept override { return m_what.c_str(); }

    static const char *codeName(Code code);

private:
    Code m_code;
    QNetworkReply::NetworkError m_networkError;
    std::string m_what;
};

} // namespace kx
