#pragma once

// The one error type of the web-API layer.
//
//   try { ... } catch (const APIClientError &error) {
//       if (error.errorCase() == APIClientError::Case::unauthorized) ...
//       if (error.errorCase() == APIClientError::Case::serverError) show(error.serverMessage().message);
//   }
//
// Errors of the transport (no connection, time-out, cancellation) are not
// wrapped: they arrive as URLError or kx::CancellationError.

#include "api/envelope/CodeMessageModel.h"

#include <QString>
#include <exception>
#include <string>

namespace kx {

class APIClientError : public std::exception {
public:
    enum class Case {
        invalidData,
        httpErrorResponse,
        decoding,
        decodingFailed,
        serverError,
        wrongBodyData,
        invalidURL,
        invalidPath,
        invalidResponse,
        unauthorized,
        clientNotInitialized,
    };

    /// Safe decoding met an unreadable value, or decoding raised an error that is no decoding error.
    static APIClientError invalidData(std::exception_ptr error);
    /// The answer's status is outside 200 to 299 and is not 401.
    static APIClientError httpErrorResponse(int status);
    /// Decoding the answer failed with an error that is not an APIClientError (e.g. the body is not JSON).
    static APIClientError decoding(std::exception_ptr error);
    /// A member is missing, null or of the wrong kind; `field` is its JSON key.
    static APIClientError decodingFailed(QString field, QString reason);
    /// The answer was the service's error envelope.
    static APIClientError serverError(CodeMessageModel error);
    static APIClientError wrongBodyData() { return APIClientError(Case::wrongBodyData); }
    static APIClientError invalidURL() { return APIClientError(Case::invalidURL); }
    static APIClientError invalidPath() { return APIClientError(Case::invalidPath); }
    static APIClientError invalidResponse() { return APIClientError(Case::invalidResponse); }
    static APIClientError unauthorized() { return APIClientError(Case::unauthorized); }
    static APIClientError clientNotInitialized() { return APIClientError(Case::clientNotInitialized); }

    Case errorCase() const { return m_case; }
    /// httpErrorResponse: the HTTP status; 0 for other cases.
    int status() const { return m_status; }
    /// decodingFailed: the JSON key and the reason.
    const QString &field() const { return m_field; }
    const QString &reason() const { return m_reason; }
    /// serverError: the service's code and message.
    const CodeMessageModel &serverMessage() const { return m_server; }
    /// invalidData and decoding: the error carried.
    std::exception_ptr underlyingError() const { return m_error; }

    const char *what() const noexcept override { return m_what.c_str(); }

    static const char *caseName(Case value);

private:
    explicit APIClientError(Case value);

    Case m_case;
    int m_status = 0;
    QString m_field;
    QString m_reason;
    CodeMessageModel m_server;
    std::exception_ptr m_error;
    std::string m_what;
};

} // namespace kx
