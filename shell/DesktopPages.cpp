/*
 * Hands page opening to QDesktopServices, returning whether the desktop opened the URL.
 */
#include "shell/DesktopPages.h"

#include "app/utility/Utility.h"

#include <QDesktopServices>

namespace kx {

void openPagesWithTheDesktop()
{
    setURLOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

} // namespace kx
