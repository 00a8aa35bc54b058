#!/usr/bin/python3
"""The walk: uses KELDRIX as a person would, only through its accessibility interface (AT-SPI), and keeps a
screenshot of each step.

Runs as the application's user inside that user's session (see user-session.sh). It finds the application on
the AT-SPI bus by its process, finds controls by role and accessible name, presses them through their actions,
types through their editable text, and clicks the desktop's tray through AT-SPI's own mouse events. Each step
checks what the window shows, keeps a screenshot of the window (NN-step.png), checks that the screenshot differs
from the one before and that the region of the step's expected control is drawn, and prints one line.

Exit code 0 when every step asked for passed; 1 with the failing step's reason otherwise.
"""

import argparse
import json
import os
import sys
import time

import pyatspi
from gi.repository import GLib
from PIL import ImageChops, ImageGrab, ImageStat

STRINGS = json.load(open(os.path.join(os.path.dirname(__file__), "../../resources/strings/ko.json"), encoding="utf-8"))


def text(key):
    """The Korean text of a localisation key, as the application shows it."""
    return STRINGS.get(key, key)


class StepFailed(Exception):
    pass


class Popups:
    """Popup menus are no children of the application on the bus; they are found by the event of their showing."""

    def __init__(self):
        self.shown = []
        pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:showing")

    def on_event(self, event):
        try:
            if event.detail1 and role_name(event.source) == "popup menu":
                self.shown.append(event.source)
        except Exception:
            pass

    def pump(self):
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass

    def showing(self, name):
        self.pump()
        for menu in reversed(self.shown):
            try:
                if menu.name == name and is_showing(menu):
                    return menu
            except Exception:
                continue
        return None


def wait_for(what, predicate, timeout=30.0, interval=0.25):
    """Polls `predicate` until it returns something true; raises StepFailed naming `what` after `timeout`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # the tree changes under us while the application works
            last_error = error
        time.sleep(interval)
    raise StepFailed("timed out after %.0f s waiting for %s%s" % (timeout, what,
                                                                 " (%s)" % last_error if last_error else ""))


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:
        return "?"


def is_showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def descendants(node, limit=4000):
    """Every accessible below `node`, breadth first, at most `limit`."""
    queue, seen = [node], 0
    while queue and seen < limit:
        current = queue.pop(0)
        seen += 1
        yield current
        try:
            queue.extend(child for child in current if child is not None)
        except Exception:
            continue


def find(node, name=None, roles=None, showing=True, contains=False):
    for item in descendants(node):
        try:
            item_name = item.name or ""
        except Exception:
            continue
        if name is not None and not (name in item_name if contains else item_name == name):
            continue
        if roles and role_name(item) not in roles:
            continue
        if showing and not is_showing(item):
            continue
        return item
    return None


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def press(node):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("press", "click", "activate", "Press", "SetFocus", "toggle"):
            action.doAction(index)
            return
    action.doAction(0)


def type_into(node, value):
    editable = node.queryEditableText()
    editable.setTextContents(value)


def click(x, y, button=1):
    pyatspi.Registry.generateMouseEvent(int(x), int(y), "b%dc" % button)


class Walk:
    def __init__(self, args):
        self.args = args
        self.shots = args.shots
        self.index = 0
        self.previous = None
        self.app = None
        self.window = None
        self.results = []
        self.popups = Popups()

    # --- the application on the bus ---------------------------------------------------------------------
    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            try:
                if app.get_process_id() == self.args.app_pid:
                    # The walk runs no event loop, so the cached tree would not follow the window: read it afresh.
                    app.clear_cache()
                    return app
            except Exception:
                continue
        return None

    def main_window(self):
        if self.app is None:
            self.app = self.application()
        if self.app is None:
            return None
        for child in self.app:
            # A top-level QWidget shows as a filler, a decorated one as a frame.
            if child is not None and role_name(child) in ("frame", "window", "filler") \
                    and child.name == text("Main_Window"):
                return child
        return None

    # --- screenshots ------------------------------------------------------------------------------------
    def shoot(self, step, expect=None, around=None):
        """Keeps a screenshot of the window (or of the region of `around`, a window of its own such as a menu).
        `expect` is the control whose region must be drawn; the picture must differ from the one before."""
        self.index += 1
        screen = ImageGrab.grab(xdisplay=os.environ["DISPLAY"])
        frame = around if around is not None else self.window
        if frame is not None and is_showing(frame):
            x, y, w, h = extents(frame)
            if around is not None:  # some of the desktop beside it
                x, y, w, h = x - 40, y - 40, w + 80, h + 80
            x, y = max(x, 0), max(y, 0)
            image = screen.crop((x, y, min(x + w, screen.width), min(y + h, screen.height)))
            origin = (x, y)
        else:
            image, origin = screen, (0, 0)
        path = os.path.join(self.shots, "%02d-%s.png" % (self.index, step))
        image.save(path)
        if self.previous is not None and self.previous.size == image.size:
            if ImageChops.difference(self.previous.convert("RGB"), image.convert("RGB")).getbbox() is None:
                raise StepFailed("the screenshot %s is the same as the one before" % os.path.basename(path))
        if expect is not None:
            ex, ey, ew, eh = extents(expect)
            region = image.crop((ex - origin[0], ey - origin[1], ex - origin[0] + ew, ey - origin[1] + eh))
            extrema = ImageStat.Stat(region.convert("L")).extrema[0]
            if ew <= 0 or eh <= 0 or extrema[0] == extrema[1]:
                raise StepFailed("nothing is drawn where %r should be (%d,%d %dx%d)" % (expect.name, ex, ey, ew, eh))
        self.previous = image
        return path

    # --- the tray ---------------------------------------------------------------------------------------
    def tray_icon_position(self):
        """The centre of the tray icon: what differs from the tray host's plain background in the top strip."""
        screen = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
        strip = screen.crop((screen.width - 200, 0, screen.width, 28))
        background = strip.getpixel((0, 0))
        plain = strip.copy()
        plain.paste(background, (0, 0, strip.width, strip.height))
        box = ImageChops.difference(strip, plain).getbbox()
        if box is None:
            return None
        return screen.width - 200 + (box[0] + box[2]) // 2, (box[1] + box[3]) // 2

    def tray_menu(self):
        """Opens the tray icon's menu with a right click; returns the menu."""
        position = wait_for("the application's tray icon", self.tray_icon_position, 20)
        click(*position, button=3)
        return wait_for("the tray menu", lambda: self.popups.showing(text("Tray_Menu")), 10)

    def menu_item(self, menu, name):
        return wait_for("the menu item %r" % name, lambda: find(menu, name=name, roles=("menu item",)), 5)

    # --- steps ------------------------------------------------------------------------------------------
    def step_start(self):
        self.app = wait_for("KELDRIX on the accessibility bus", self.application, 60)
        return "KELDRIX (pid %d) is on the accessibility bus as %r" % (self.args.app_pid, self.app.name), None

    def step_window(self):
        self.window = wait_for("the main window", lambda: (w := self.main_window()) and is_showing(w) and w, 30)
        x, y, w, h = extents(self.window)
        content = wait_for("the window's first view", lambda: find(self.window, roles=(
            "label", "push button", "text", "panel", "filler", "image"), name=None) and self.first_view(), 30)
        shot = self.shoot("window", content)
        return "window %r %dx%d at %d,%d shows %r" % (self.window.name, w, h, x, y, content.name), shot

    def first_view(self):
        for key in ("Loading_Window",):
            found = find(self.window, name=text(key), roles=("label",))
            if found is not None:
                return found
        return find(self.window, roles=("push button", "text", "label"))

    def step_tray(self):
        menu = self.tray_menu()
        self.menu_item(menu, text("Exit"))
        names = [item.name for item in descendants(menu) if role_name(item) == "menu item"]
        # The menu is a window of its own: the screenshot is of the screen's corner it opens in.
        shot = self.shoot("tray", menu, around=menu)
        # Closed again without a choice.
        pyatspi.Registry.generateKeyboardEvent(9, None, pyatspi.KEY_PRESSRELEASE)  # Escape
        wait_for("the tray menu to close", lambda: not is_showing(menu), 10)
        return "tray menu %r: %s" % (menu.name, ", ".join(names)), shot

    def step_quit(self):
        press(self.menu_item(self.tray_menu(), text("Exit")))

        def gone():
            try:
                os.kill(self.args.app_pid, 0)
            except ProcessLookupError:
                return True
            # A zombie until the session reaps it: gone as far as the desktop is concerned.
            with open("/proc/%d/stat" % self.args.app_pid) as stat:
                return stat.read().split(")")[-1].split()[0] == "Z"

        wait_for("KELDRIX to quit", gone, 30)
        return "KELDRIX quit through its tray menu (%s)" % text("Exit"), None

    STEPS = ["start", "window", "tray", "quit"]

    def run(self, steps):
        for name in steps:
            started = time.monotonic()
            try:
                summary, shot = getattr(self, "step_" + name)()
            except StepFailed as failure:
                print("walk: step %-8s FAILED: %s" % (name, failure), flush=True)
                screen = os.path.join(self.shots, "failed-%s-screen.png" % name)
                ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).save(screen)
                print("walk: the whole screen then: %s" % screen, flush=True)
                self.dump()
                return 1
            line = "walk: step %-8s ok  %5.1f s  %s" % (name, time.monotonic() - started, summary)
            if shot:
                line += "  [%s]" % shot
            print(line, flush=True)
        return 0

    def dump(self):
        """What the application showed when a step failed, for the failure message."""
        try:
            app = self.application()
            if app is None:
                print("walk: the application is not on the accessibility bus", flush=True)
                return
            for item in descendants(app, 300):
                if is_showing(item):
                    print("walk:   %s %r" % (role_name(item), item.name), flush=True)
        except Exception as error:
            print("walk: cannot list the application's controls: %s" % error, flush=True)
        if self.args.app_log and os.path.exists(self.args.app_log):
            with open(self.args.app_log, errors="replace") as log:
                tail = log.read()[-3000:]
            print("walk: application log (end):\n" + tail, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app-pid", type=int, required=True)
    parser.add_argument("--shots", required=True)
    parser.add_argument("--app-log")
    parser.add_argument("--steps", default="", help="comma-separated steps; default all")
    args = parser.parse_args()
    steps = [s for s in args.steps.split(",") if s] or Walk.STEPS
    unknown = [s for s in steps if s not in Walk.STEPS]
    if unknown:
        print("walk: unknown steps: %s (known: %s)" % (", ".join(unknown), ", ".join(Walk.STEPS)))
        return 2
    os.makedirs(args.shots, exist_ok=True)
    return Walk(args).run(steps)


if __name__ == "__main__":
    sys.exit(main())
