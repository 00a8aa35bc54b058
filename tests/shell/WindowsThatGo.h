#pragma once

// For the small X tools of the shell tests, which walk other programs' windows.
#include <X11/Xlib.h>

namespace kxtest {

/// Windows come and go while a tool walks the tree (a tray or an application starting up makes
/// and drops its own): one that went between the listing and the question is just not the one
/// looked for. Xlib's own handler ends the program on it, which read as "not there" while the
/// window looked for was.
inline void ignoreWindowsThatGo()
{
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
}

} // namespace kxtest
