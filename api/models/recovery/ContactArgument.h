#pragma once

#include <QString>

namespace kx {

/// Says which contact a recovery call is given: the facade's recovery operations come in a
/// phone and an e-mail form with otherwise equal arguments.
struct PhoneContact {
    QString phone;
};

struct EmailContact {
    QString email;
};

} // namespace kx
