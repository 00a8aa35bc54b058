// Looks at the application's icon in an XEmbed tray as a user would.
//   tray-icon window <class>    prints "mapped" or "hidden": the top-level window of that class
//                               and title
//   tray-icon icon <class>      waits for an icon window of that class inside another program's
//                               window (embedded in the tray), prints "embedded"
//   tray-icon menu <class>      right-clicks that icon and waits for a pop-up window of the class
//                               (its menu), prints "menu"
// Exits 1 when what it waits for does not come.
#include "tests/shell/WindowsThatGo.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

bool hasClass(Display *display, Window window, const char *name)
{
    XClassHint hint {};
    if (!XGetClassHint(display, window, &hint))
        return false;
    const bool same = hint.res_class && std::strcmp(hint.res_class, name) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return same;
}

bool viewable(Display *display, Window window, bool *overrideRedirect = nullptr)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    if (overrideRedirect)
        *overrideRedirect = attributes.override_redirect;
    return attributes.map_state == IsViewable;
}

// Calls `visit` for each window below `parent` with its depth (1: a child of the root).
void walk(Display *display, Window parent, int depth, const std::function<void(Window, int)> &visit)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        visit(children[i], depth);
        walk(display, children[i], depth + 1, visit);
    }
    if (children)
        XFree(children);
}

// An icon: a window of the class that sits inside a top-level window of another program
// (a tray reparents the icon into its own window).
Window findIcon(Display *display, const char *name)
{
    Window found = 0;
    Window top = 0;
    bool topIsOurs = false;
    walk(display, DefaultRootWindow(display), 1, [&](Window window, int depth) {
        if (depth == 1) {
            top = window;
            topIsOurs = hasClass(display, window, name);
        } else if (!found && !topIsOurs && hasClass(display, window, name) && viewable(display, window)) {
            found = window;
        }
    });
    return found;
}

bool waitFor(const std::function<bool()> &condition, int tries = 300)
{
    for (; tries > 0; --tries) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int popups(Display *display, const char *name)
{
    int count = 0;
    walk(display, DefaultRootWindow(display), 1, [&](Window window, int depth) {
        bool overrideRedirect = false;
        if (depth == 1 && hasClass(display, window, name) && viewable(display, window, &overrideRedirect)
            && overrideRedirect)
            ++count;
    });
    return count;
}

void rightClick(Display *display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    Window child;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
        &rootX, &rootY, &child);
    for (const int type : { ButtonPress, ButtonRelease }) {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = attributes.width / 2;
        event.xbutton.y = attributes.height / 2;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        event.xbutton.button = Button3;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
        event.xbutton.state = type == ButtonRelease ? Button3Mask : 0;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XFlush(display);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "tray-icon: no display\n");
        return 1;
    }
    kxtest::ignoreWindowsThatGo();
    const char *name = argv[2];
    int status = 1;
    if (std::strcmp(argv[1], "window") == 0) {
        bool mapped = false;
        walk(display, DefaultRootWindow(display), 1, [&](Window window, int depth) {
            bool overrideRedirect = false;
            char *title = nullptr;
            if (depth == 1 && hasClass(display, window, name) && viewable(display, window, &overrideRedirect)
                && !overrideRedirect && XFetchName(display, window, &title) && title) {
                mapped |= std::strcmp(title, name) == 0;
                XFree(title);
            }
        });
        std::printf("%s\n", mapped ? "mapped" : "hidden");
        status = 0;
    } else if (std::strcmp(argv[1], "icon") == 0) {
        if (waitFor([&] { return findIcon(display, name) != 0; })) {
            std::printf("embedded\n");
            status = 0;
        }
    } else if (std::strcmp(argv[1], "menu") == 0) {
        const Window icon = findIcon(display, name);
        const int before = popups(display, name);
        // A click that reaches an icon Qt has not begun to serve yet (a busy machine) is lost: it is
        // made again every three seconds while no menu shows, for 30 seconds in all.
        for (int clicks = 0; icon && clicks < 10 && status != 0; ++clicks) {
            rightClick(display, icon);
            if (waitFor([&] { return popups(display, name) > before; }, 30)) {
                std::printf("menu\n");
                status = 0;
            }
        }
    }
    std::fflush(stdout);
    XCloseDisplay(display);
    return status;
}
