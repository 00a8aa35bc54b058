// Waits for a top-level X window with the given title and asks it to close, as a window
// manager's close button does (WM_DELETE_WINDOW).
//   close-window <title>
#include "tests/shell/WindowsThatGo.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Depth-first search below `parent` for a viewable window whose name equals `title`. Each child is
// checked before the search goes into it, and the loop stops at the first match. It returns 0 when
// nothing matches, or when XQueryTree fails on a window that has gone.
Window findWindow(Display *display, Window parent, const char *title)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        char *name = nullptr;
        // XFetchName can succeed and still give no name, so the name is checked, then freed
        // whether or not it matched.
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = findWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    // Wrong usage exits with 2, apart from the 1 for no display or no window.
    if (argc != 2)
        return 2;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close-window: no display\n");
        return 1;
    }
    kxtest::ignoreWindowsThatGo();
    Window window = 0;
    // 300 tries 100 ms apart wait about 30 seconds for the window to appear.
    for (int tries = 0; tries < 300 && !window; ++tries) {
        window = findWindow(display, DefaultRootWindow(display), argv[1]);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!window) {
        std::fprintf(stderr, "close-window: no window named %s\n", argv[1]);
        return 1;
    }
    // The ICCCM close request: a 32-bit WM_PROTOCOLS client message whose first value is the
    // WM_DELETE_WINDOW atom, sent with no event mask so it goes to the client that made the
    // window.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
