#pragma once

#include <QString>

namespace kx {

/// An e-mail address and an authentication code; it has no JSON form.
struct EmailAuthCodeDataModel {
    QString email;
    QString authCode;
};

} // namespace kx
