#pragma once

namespace kx {

/// Web pages open through the desktop's own opener (its default browser, by way of
/// xdg-open or $BROWSER). Called once at start, before any screen can open a page.
void openPagesWithTheDesktop();

} // namespace kx
