#pragma once

#include <QString>

namespace kx {

/// A password alone; it has no JSON form.
struct PasswordDataModel {
    QString password;
};

} // namespace kx
