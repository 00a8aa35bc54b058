/*
 * Builds a POST with the JSON header to find a member ID. The body is a flat text map that always
 * holds the name and at most one contact, chosen by bodyOf.
 */
#pragma once

#include "api/endpoint/Endpoint.h"
#include "api/endpoints/TextMapBody.h"
#include "api/models/recovery/IDFindDataModel.h"

namespace kx {

/// Finds the member ID by name and one contact.
struct IDFindEndpoint : StoredEndpoint {
    static constexpr const char *pathSuffix = "/user/find-id";

    IDFindEndpoint(QUrl baseURL, const IDFindDataModel &data, APIVersion version)
    {
        fields.baseURL = std::move(baseURL);
        fields.method = HTTPMethod::post;
        fields.header = jsonHeader();
        fields.body = bodyOf(data);
        fields.version = version;
    }

    QString path() const override { return versionedPath(fields.version, QString::fromLatin1(pathSuffix)); }
    /// The name and the first contact present, phone before e-mail before contact.
    static std::optional<QByteArray> bodyOf(const IDFindDataModel &data)
    {
        using M = IDFindDataModel;
        // A phone that is present wins even when e-mail and contact are also set. A present but
        // empty phone still counts as present and is chosen.
        if (data.phone)
            return textMapBody({ { M::memberNameKey, data.memberName }, { M::phoneKey, *data.phone } });
        // Reached only when there is no phone. For example, with no phone and an e-mail set, the
        // body holds the name and the e-mail.
        if (data.email)
            return textMapBody({ { M::memberNameKey, data.memberName }, { M::emailKey, *data.email } });
        if (data.contact)
            return textMapBody({ { M::memberNameKey, data.memberName }, { M::contactKey, *data.contact } });
        // With no phone, e-mail or contact, the body carries the name alone.
        return textMapBody({ { M::memberNameKey, data.memberName } });
    }
};

} // namespace kx
