#pragma once

#include <QString>

namespace kx {

/// An e-mail address and a member ID; it has no JSON form.
struct EmailAuthDataModel {
    EmailAuthDataModel() = default;
    EmailAuthDataModel(QString memberID, QString email)
        : email(std::move(email))
        , memberID(std::move(memberID))
    { }

    QString email;
    QString memberID;
};

} // namespace kx
