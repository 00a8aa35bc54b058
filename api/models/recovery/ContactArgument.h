#pragma once

#include <QString>

namespace kx {

/// Says which contact a recovery call is given: the facade's recovery operations come in a
/// phone and an e-mail form with otherwise equal arguments.
struct PhoneContact {
    explicit PhoneContact(QString phone)
        : phone(std::move(phone))
    { }
    QString phone;
};

struct EmailContact {
    explicit EmailContact(QString email)
        : email(std::move(email))
    { }
    QString email;
};

} // namespace kx
