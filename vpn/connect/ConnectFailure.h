#pragma once

#include <QMetaType>
#include <QString>
#include <exception>

namespace kx {

/// The error that ended a connect attempt, as carried under "error" in "Connect_VPN_Status".
struct ConnectFailure {
    std::exception_ptr error;
    QString description;
};

} // namespace kx

Q_DECLARE_METATYPE(kx::ConnectFailure)
