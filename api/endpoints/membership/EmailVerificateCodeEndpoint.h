/*
 * Builds the POST that checks an e-mail verification code, with the JSON header. The body is a
 * flat text map built here, not the record's own JSON.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"
#include "api/models/membership/EmailVerificateCodeDataModel.h"

namespace kx {

/// Checks a verification code sent to an e-mail address.
struct EmailVerificateCodeEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/check-verification";

    EmailVerificateCodeEndpoint(QUrl baseURL, const EmailVerificateCodeDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        // The address is sent twice, under "email" and under "contact". Members follow the list
        // order: email, contact, code. PhoneVerificateCodeEndpoint posts to the same suffix with
        // "phone" in place of "email".
        fields.body = textMapBody({ { "email", data.email }, { "contact", data.email }, { "code", data.code } });
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
