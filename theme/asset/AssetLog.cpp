/*
 * Defines the paint logging category; debug output stays off unless enabled.
 */
#include "theme/asset/AssetLog.h"

namespace kx::theme {

Q_LOGGING_CATEGORY(lcAssetPaint, "keldrix.theme.paint", QtInfoMsg)

} // namespace kx::theme
