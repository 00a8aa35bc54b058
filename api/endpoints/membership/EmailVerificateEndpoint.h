/*
 * Builds the POST that has a verification code sent to an e-mail address, with the JSON header.
 * The body is a flat text map built here.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"
#include "api/models/membership/EmailVerificateDataModel.h"

namespace kx {

/// Has a verification code sent to an e-mail address.
struct EmailVerificateEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/send-verification";

    EmailVerificateEndpoint(QUrl baseURL, const EmailVerificateDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        // The member ID travels as "mberId", and the address is sent both as "email" and as
        // "contact", in that order. PhoneVerificateEndpoint shares the suffix.
        fields.body = textMapBody({ { "mberId", data.memberID }, { "email", data.email }, { "contact", data.email } });
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
};

} // namespace kx
