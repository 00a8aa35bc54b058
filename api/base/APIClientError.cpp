/*
 * Builds the web-API layer's single error value. The private constructor fixes the case and starts
 * what() as "APIClientError.<case name>". Each factory here then stores its case's payload and
 * appends it to that text. Cases without a payload come from the header's inline factories and
 * keep only that prefix.
 */
#include "api/base/APIClientError.h"

#include "platform/async/ErrorText.h"

namespace kx {

APIClientError::APIClientError(Case value)
    : m_case(value)
    , m_what(std::string("APIClientError.") + caseName(value))
{ }

APIClientError APIClientError::invalidData(std::exception_ptr error)
{
    APIClientError e(Case::invalidData);
    e.m_error = error;
    e.m_what += ": " + describeError(error).toStdString();
    return e;
}

// Example: httpErrorResponse(503) gives status() 503 and what() "APIClientError.httpErrorResponse:
// 503". Every other case leaves status at 0.
APIClientError APIClientError::httpErrorResponse(int status)
{
    APIClientError e(Case::httpErrorResponse);
    e.m_status = status;
    e.m_what += ": " + std::to_string(status);
    return e;
}

APIClientError APIClientError::decoding(std::exception_ptr error)
{
    APIClientError e(Case::decoding);
    e.m_error = error;
    e.m_what += ": " + describeError(error).toStdString();
    return e;
}

APIClientError APIClientError::decodingFailed(QString field, QString reason)
{
    APIClientError e(Case::decodingFailed);
    e.m_field = std::move(field);
    e.m_reason = std::move(reason);
    // The text takes the form "APIClientError.decodingFailed: <field>: <reason>", so the JSON key
    // that failed shows in logs.
    e.m_what += ": " + e.m_field.toStdString() + ": " + e.m_reason.toStdString();
    return e;
}

APIClientError APIClientError::serverError(CodeMessageModel error)
{
    APIClientError e(Case::serverError);
    e.m_server = std::move(error);
    // Code and message are joined by one space, so an empty message still leaves a trailing space
    // after the code.
    e.m_what += ": " + e.m_server.code.toStdString() + " " + e.m_server.message.toStdString();
    return e;
}

const char *APIClientError::caseName(Case value)
{
    switch (value) {
    case Case::invalidData:
        return "invalidData";
    case Case::httpErrorResponse:
        return "httpErrorResponse";
    case Case::decoding:
        return "decoding";
    case Case::decodingFailed:
        return "decodingFailed";
    case Case::serverError:
        return "serverError";
    case Case::wrongBodyData:
        return "wrongBodyData";
    case Case::invalidURL:
        return "invalidURL";
    case Case::invalidPath:
        return "invalidPath";
    case Case::invalidResponse:
        return "invalidResponse";
    case Case::unauthorized:
        return "unauthorized";
    case Case::clientNotInitialized:
        return "clientNotInitialized";
    }
    // Reached only for a value outside the eleven listed enumerators, such as one made by a cast.
    return "unknown";
}

} // namespace kx
