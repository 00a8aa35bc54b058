#pragma once

#include <QString>

namespace kx::design {

/// The CSS font-weight of a face name, read from its last "-" piece ("Pretendard-SemiBold" gives "600");
/// "400" for anything not in the weight table.
QString cssFontWeight(const QString &fontName);

} // namespace kx::design
