#!/usr/bin/python3
"""The walk: uses KELDRIX as a person would, only through its accessibility interface (AT-SPI), and keeps a
screenshot of each step.

Runs as the application's user inside that user's session (see user-session.sh). It finds the application on
the AT-SPI bus by its process, finds controls by role and accessible name, presses them through their actions,
types through their editable text, and clicks the desktop's tray through AT-SPI's own mouse events. Each step
checks what the window shows, keeps a screenshot of the window (NN-step.png), checks that the screenshot differs
from the one before and that the region of the step's expected control is drawn, and prints one line.

A walk always ends KELDRIX: the quit step does, and a walk without it ends the application afterwards (see
Walk.end), so the session and the development service behind it come down.

Exit code 0 when every step asked for passed and KELDRIX ended; 1 with the failing step's reason otherwise.
"""

import argparse
import json
import os
import signal
import sys
import time
import urllib.request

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
    """Popup menus are no children of the application on the bus (the toolkit leaves popups out of them); they
    are found by the event of their showing, as a screen reader finds them.

    The listener is registered once the application is on the bus, never before. The toolkit's bridge asks the
    registry at its start which events are listened for, and only afterwards subscribes to the registry's news
    of later listeners: a listener registered in between is never known to it, and it sends none of those
    events until some other listener registers (seen when the walk registered while the registry was still
    starting). A screen reader is there long before the application starts; the walk starts with it, so it
    waits until the application is on the bus, which the bridge joins only after that subscription."""

    def __init__(self):
        self.shown = []
        self.listening = False

    def listen(self):
        if not self.listening:
            pyatspi.Registry.registerEventListener(self.on_event, "object:state-changed:showing")
            self.listening = True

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
        self.last_tray_click = float("-inf")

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
                    self.popups.listen()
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
    def shoot(self, step, expect=None, around=None, timeout=20):
        """Keeps a screenshot of the window (or of the region of `around`, a window of its own such as a menu).
        `expect` is the control whose region must be drawn; the picture must differ from the one before. The
        window may still be changing (loading, an animation): the picture is taken again until both hold."""
        self.index += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.index, step))
        deadline = time.monotonic() + timeout
        while True:
            problem, image = self.picture(expect, around)
            if problem is None or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        image.save(path)
        if problem:
            raise StepFailed("%s (%s)" % (problem, os.path.basename(path)))
        self.previous = image
        return path

    def picture(self, expect, around):
        """One screenshot of the window or of `around`; returns (what is wrong with it or None, image)."""
        if around is None:
            self.window = self.main_window() or self.window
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
        if self.previous is not None and self.previous.size == image.size:
            if ImageChops.difference(self.previous.convert("RGB"), image.convert("RGB")).getbbox() is None:
                return "the screenshot is the same as the one before", image
        if expect is not None:
            ex, ey, ew, eh = extents(expect)
            region = image.crop((ex - origin[0], ey - origin[1], ex - origin[0] + ew, ey - origin[1] + eh))
            extrema = ImageStat.Stat(region.convert("L")).extrema[0]
            if ew <= 0 or eh <= 0 or extrema[0] == extrema[1]:
                return "nothing is drawn where %r should be (%d,%d %dx%d)" % (expect.name, ex, ey, ew, eh), image
        return None, image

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
        # A menu opened just as the window takes the focus back (right after a logout) closes by itself;
        # a person clicks again, and so does the walk.
        for attempt in range(3):
            position = wait_for("the application's tray icon", self.tray_icon_position, 20)
            # A right click on the icon within the toolkit's double-click interval of the one before (Qt's
            # 400 ms: the session sets none) is taken as a double click, which opens no menu. The menu can
            # close in less, and a person's next click comes later.
            pause = self.last_tray_click + 0.6 - time.monotonic()
            if pause > 0:
                time.sleep(pause)
            click(*position, button=3)
            self.last_tray_click = time.monotonic()
            try:
                return wait_for("the tray menu", lambda: self.popups.showing(text("Tray_Menu")),
                                5 if attempt < 2 else 10)
            except StepFailed:
                if attempt == 2:
                    raise

    def choose(self, menu, name):
        """Clicks a menu's item, as a person does."""
        item = self.menu_item(menu, name)
        x, y, w, h = extents(item)
        click(x + w // 2, y + h // 2)

    def menu_item(self, menu, name):
        def item():
            # The menu is filled anew each time it opens: never an item of an earlier opening.
            menu.clear_cache()
            return find(menu, name=name, roles=("menu item",))
        return wait_for("the menu item %r" % name, item, 5)

    # --- the window's content -----------------------------------------------------------------------------
    def showing(self, name, roles=None, contains=False):
        self.window = self.main_window() or self.window
        return self.window is not None and find(self.window, name=name, roles=roles, contains=contains)

    def expect(self, what, name, roles=None, timeout=30, contains=False):
        """Waits for a control of the window."""
        return wait_for(what, lambda: self.showing(name, roles, contains), timeout)

    def activate(self, control):
        """Presses a control through its action; one without actions gets a click on its centre."""
        try:
            if control.queryAction().nActions > 0:
                press(control)
                return
        except NotImplementedError:
            pass
        x, y, w, h = extents(control)
        click(x + w // 2, y + h // 2)

    def confirm_popup(self, timeout=5):
        """Presses the OK button of a popup over the window, when one shows; returns the popup's button."""
        try:
            button = wait_for("a popup", lambda: self.showing(text("OK"), ("push button",)), timeout)
        except StepFailed:
            return None
        self.activate(button)
        return button

    # --- steps ------------------------------------------------------------------------------------------
    def step_start(self):
        self.app = wait_for("KELDRIX on the accessibility bus", self.application, 60)
        return "KELDRIX (pid %d) is on the accessibility bus as %r" % (self.args.app_pid, self.app.name), None

    def step_splash(self):
        """The window's first view: the splash with the logo (or, in a build without it, the loading view)."""
        self.window = wait_for("the main window", lambda: (w := self.main_window()) and is_showing(w) and w, 30)
        x, y, w, h = extents(self.window)
        content = wait_for("the splash's logo", lambda: self.showing(text("Loading_Window"), ("label",))
                           or self.showing(text("Main_Window"), ("image",)), 30)
        shot = self.shoot("splash", content)
        return "window %r %dx%d at %d,%d shows %s %r" % (self.window.name, w, h, x, y, role_name(content),
                                                        content.name), shot

    def step_login(self):
        user = self.expect("the login screen's ID field", text("ID"), ("text", "entry"))
        password = self.expect("the password field", text("Password"), ("password text", "text", "entry"))
        type_into(user, "demo")
        type_into(password, "demo1234!")
        login = self.expect("the login button", text("Login"), ("push button",))
        shot = self.shoot("login", user)
        self.activate(login)
        wait_for("the login screen to close", lambda: not self.showing(text("ID"), ("text", "entry")), 30)
        return "logged in as demo", shot

    def step_list(self):
        row = self.expect("the service S1 in the list", "S1", None, 30, contains=True)
        self.expect("the service D1 in the list", "D1", None, 10, contains=True)
        shot = self.shoot("list", row)
        return "the list shows S1 … D1 (%r)" % row.name, shot

    def step_detail(self):
        self.activate(self.expect("the service S1 in the list", "S1", None, 10, contains=True))
        connect = self.expect("the detail's connect button", text("Do_Connect"), ("push button",))
        return "S1's detail with %r" % connect.name, self.shoot("detail", connect)

    def connect_and_wait(self, what):
        self.activate(self.expect("the connect button", text("Do_Connect"), ("push button",)))
        self.confirm_popup(3)
        return self.follow_connect(what)

    def connecting_popup(self):
        return self.showing(text("Popup_Connect"), contains=True)

    def follow_connect(self, what, timeout=90):
        """Waits for the disconnect button while holding the screen to the tunnel: once the progress popup
        has closed, the screen shows the tunnel up; a connect offered in between would tear a working
        tunnel down."""
        deadline = time.monotonic() + timeout
        popup_seen = popup_closed = False
        while time.monotonic() < deadline:
            try:
                if self.connecting_popup():
                    popup_seen = True
                elif popup_seen:
                    popup_closed = True
                button = self.showing(text("Do_Disconnect"), ("push button",))
                offered = popup_closed and self.showing(text("Do_Connect"), ("push button",))
            except Exception:  # the tree changes under us while the application works
                time.sleep(0.05)
                continue
            if button:
                self.expect("%s shown as connected" % what, text("VPN_Connected"), None, 10)
                return button
            if offered:
                raise StepFailed("the connect button showed after the progress popup closed, before %s "
                                 "showed as connected" % what)
            time.sleep(0.05)
        raise StepFailed("%s did not connect (no disconnect button) within %d s" % (what, timeout))

    def start_connect_and_wait_for_popup(self):
        """Presses connect and returns once the progress popup covers the window."""
        # A press that lands while the screen still finishes its last reload is ignored; a person sees
        # nothing happen and presses again, and so does the walk (only while connect is still offered).
        for attempt in range(3):
            self.activate(self.expect("the connect button", text("Do_Connect"), ("push button",)))
            self.confirm_popup(2)
            try:
                wait_for("the connecting popup", self.connecting_popup, 10 if attempt < 2 else 30, 0.05)
                return
            except StepFailed:
                if attempt == 2 or not self.showing(text("Do_Connect"), ("push button",)):
                    raise

    def no_popup_left(self):
        """True when no popup is up: nothing the popup layer would hold the window with."""
        return not self.connecting_popup() and not self.showing(text("OK"), ("push button",)) \
            and not self.showing(text("Cancel"), ("push button",))

    def open_detail(self):
        self.activate(self.expect("the services tab", text("Tab_Service"), ("push button", "page tab")))
        self.activate(self.expect("the service S1 in the list", "S1", None, 30, contains=True))

    def connect_time(self):
        """The label showing a connect time as hh:mm:ss."""
        self.window = self.main_window() or self.window
        for item in descendants(self.window):
            name = getattr(item, "name", "") or ""
            if role_name(item) == "label" and is_showing(item) and name.count(":") == 2 \
                    and name.replace(":", "").strip().isdigit():
                return item
        return None

    def step_connect(self):
        button = self.connect_and_wait("OpenVPN")
        return "connected over OpenVPN: %r shows" % button.name, self.shoot("connect", button)

    def step_connected(self):
        self.expect("the connected state", text("VPN_Connected"), None, 30)
        address = self.expect("the public IP", "198.51.100.7", None, 30, contains=True)
        clock = wait_for("the connect time", self.connect_time, 15)
        first = clock.name
        wait_for("the connect time to count", lambda: (c := self.connect_time()) and c.name != first, 10)
        return "public IP %r, connect time %s → %s" % (address.name, first, self.connect_time().name), \
            self.shoot("connected", address)

    def fetch_target(self):
        url = os.environ["KX_DEV_TARGET_URL"]
        try:
            with urllib.request.urlopen(url, timeout=5) as answer:
                return answer.read().decode().strip()
        except OSError:
            return ""

    def step_traffic(self, pools=("10.8.0.",)):
        seen = wait_for("the lab target through the tunnel", self.fetch_target, 20)
        if not seen.startswith(pools):
            raise StepFailed("the target saw %r, not an address of the tunnel" % seen)
        return "the lab target answered through the tunnel, seeing %s" % seen, self.shoot("traffic")

    def disconnect(self):
        self.activate(self.expect("the disconnect button", text("Do_Disconnect"), ("push button",)))
        self.confirm_popup(3)
        button = self.expect("the service to disconnect", text("Do_Connect"), ("push button",), 60)
        if self.fetch_target():
            raise StepFailed("the lab target still answers after the disconnect")
        return button

    def step_disconnect(self):
        button = self.disconnect()
        return "disconnected; the target no longer answers", self.shoot("disconnect", button)

    def step_ikev2(self):
        self.activate(self.expect("the protocol choice", text("Connect_Type"), ("push button",), 10))
        option = wait_for("the IKEv2 option", lambda: self.showing("IKEv2", (
            "push button", "toggle button", "check box", "radio button", "list item", "menu item")), 10)
        print("walk:   the IKEv2 option is a %s" % role_name(option), flush=True)
        x, y, w, h = extents(option)
        click(x + w // 2, y + h // 2)
        wait_for("IKEv2 chosen", lambda: not self.showing("IKEv2", ("toggle button", "check box", "radio button",
                                                                    "list item", "menu item")), 10)
        self.connect_and_wait("IKEv2")
        seen = wait_for("the lab target through the IKEv2 tunnel", self.fetch_target, 20)
        if not seen.startswith("10.9.0."):
            raise StepFailed("the target saw %r, not an address of the IKEv2 pool" % seen)
        shot = self.shoot("ikev2", self.showing(text("Do_Disconnect"), ("push button",)))
        self.disconnect()
        return "connected over IKEv2 (the target saw %s) and disconnected" % seen, shot

    def step_connecting_settings(self):
        """Tray "Setting" while connecting: the screen goes, the attempt does not. It ends (no stuck
        popup, no crash), and the service's screen then shows the tunnel as it is."""
        self.start_connect_and_wait_for_popup()
        self.choose(self.tray_menu(), text("Setting"))
        self.expect("the settings screen", text("Startup_Auto_Run"), None, 30, contains=True)
        # The attempt's end: its popup closes, or a failure popup says so (answered).
        wait_for("the attempt to end", lambda: not self.connecting_popup(), 90)
        failed = self.confirm_popup(2) is not None
        wait_for("no popup left over the settings", self.no_popup_left, 15)
        up = bool(wait_for("the tunnel's state", lambda: self.fetch_target() or "down", 20) != "down")
        self.open_detail()
        shown = self.expect("S1's detail", text("Do_Disconnect" if up else "Do_Connect"), ("push button",), 30).name
        if up:
            self.expect("the connected state", text("VPN_Connected"), None, 30)
        shot = self.shoot("connecting-settings")
        if up:
            self.disconnect()
        return "the attempt ran on behind the settings (%s); the detail shows %r" % (
            "failed" if failed else "tunnel up" if up else "tunnel down", shown), shot

    def step_connecting_logout(self):
        """Tray "Logout" while connecting: the attempt ends without a failure popup, the VPN is stopped, and
        the login screen is left with no popup over it."""
        self.start_connect_and_wait_for_popup()
        self.choose(self.tray_menu(), text("Logout"))
        self.confirm_popup(10)
        user = self.expect("the login screen", text("ID"), ("text", "entry"), 30)
        wait_for("no popup left over the login screen", self.no_popup_left, 30)
        time.sleep(3)
        if not self.no_popup_left():
            raise StepFailed("a popup showed over the login screen after the logout")
        if self.fetch_target():
            raise StepFailed("the lab target still answers through a tunnel after the logout")
        shot = self.shoot("connecting-logout", user)
        self.step_login()
        self.expect("the service S1 in the list", "S1", None, 30, contains=True)
        return "logged out while connecting: no popup left, no tunnel; logged in again", shot

    def step_refused(self):
        self.activate(self.expect("the services tab", text("Tab_Service"), ("push button", "page tab")))
        self.activate(self.expect("the service X9 in the list", "X9", None, 30, contains=True))
        self.activate(self.expect("X9's connect button", text("Do_Connect"), ("push button",)))
        ok = wait_for("the refusal's popup", lambda: self.showing(text("OK"), ("push button",)), 30)
        shot = self.shoot("refused", ok)
        self.activate(ok)
        return "the web API refused X9; a popup said so", shot

    def step_notice(self):
        self.activate(self.expect("the notices tab", text("Tab_Notice"), ("push button", "page tab")))
        title = self.expect("a notice in the list", "12월 정기 점검 안내", None, 30, contains=True)
        self.activate(title)
        name = title.name
        body = self.expect("the notice's page", "공지 내용", None, 30)
        back = wait_for("the notice's back button", lambda: self.back_button(body), 10)
        # The loading cover lies plain white over the whole screen, title bar included, and the page
        # takes its room only once the cover has gone: the back button drawn means the cover is gone,
        # and the page is then drawn inside its box (its outline left out).
        wait_for("the notice's page drawn in place of its loading cover",
                 lambda: self.drawn(back) and self.drawn(body, inset=3), 30)
        # A screen reader reads the page through the body's description, which the web engine's own
        # process reads from the page once it has loaded.
        read = wait_for("the notice's text on its page's description", lambda: self.description(body), 30)
        if "서버 점검" not in read:
            raise StepFailed("the notice's page reads %r, not the notice's text" % read[:200])
        return "notice %r with its page and picture, read as %r" % (name, read[:80]), self.shoot("notice", back)

    @staticmethod
    def description(node):
        try:
            node.clear_cache()
        except Exception:
            pass
        return node.description or ""

    def drawn(self, node, inset=0):
        """Whether anything but one plain colour shows on the screen inside `node`, `inset` pixels in."""
        x, y, w, h = extents(node)
        if w <= 2 * inset or h <= 2 * inset:
            return False
        screen = ImageGrab.grab(xdisplay=os.environ["DISPLAY"])
        region = screen.crop((x + inset, y + inset, x + w - inset, y + h - inset)).convert("L")
        low, high = ImageStat.Stat(region).extrema[0]
        return low != high

    def back_button(self, body):
        """The back button of the screen that holds `body`: the tabs' column has a button of the
        same name, so it is the one nearest `body`."""
        node = body.parent
        while node is not None:
            button = find(node, name=text("Tab_Notice"), roles=("push button",))
            if button:
                return button
            node = node.parent
        return None

    def step_settings(self):
        self.activate(self.expect("the settings tab", text("Tab_Setting"), ("push button", "page tab")))
        auto = self.expect("the settings screen", text("Startup_Auto_Run"), None, 30, contains=True)
        return "settings shown", self.shoot("settings", auto)

    def step_logout(self):
        self.choose(self.tray_menu(), text("Logout"))
        self.confirm_popup(10)
        user = self.expect("the login screen again", text("ID"), ("text", "entry"), 30)
        return "logged out", self.shoot("logout", user)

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

    def gone(self):
        try:
            os.kill(self.args.app_pid, 0)
        except ProcessLookupError:
            return True
        # A zombie until the session reaps it: gone as far as the desktop is concerned.
        try:
            with open("/proc/%d/stat" % self.args.app_pid) as stat:
                return stat.read().split(")")[-1].split()[0] == "Z"
        except FileNotFoundError:
            return True

    def quit_through_tray(self):
        self.choose(self.tray_menu(), text("Exit"))
        wait_for("KELDRIX to quit", self.gone, 30)
        return "KELDRIX quit through its tray menu (%s)" % text("Exit")

    def step_quit(self):
        return self.quit_through_tray(), None

    def end(self):
        """Ends KELDRIX after a walk that did not quit it, so the session and the service behind it come down
        too: through the tray's Exit as a person would, or, with no tray icon to click, as the desktop does at
        log-out (SIGTERM). A tray menu that does not show fails the walk here as in any step. Either way the
        session then judges how it ended."""
        if self.gone():
            return None
        if self.tray_icon_position():
            return self.quit_through_tray()
        os.kill(self.args.app_pid, signal.SIGTERM)
        wait_for("KELDRIX to end on SIGTERM", self.gone, 30)
        return "KELDRIX ended on SIGTERM (no tray icon to quit through)"

    STEPS = ["start", "splash", "login", "list", "detail", "connect", "connected", "traffic", "disconnect", "ikev2",
             "connecting_settings", "connecting_logout", "refused", "notice", "settings", "logout", "tray", "quit"]
    def run(self, steps):
        for name in steps:
            started = time.monotonic()
            try:
                summary, shot = getattr(self, "step_" + name)()
            except StepFailed as failure:
                return self.failed(name, failure)
            line = "walk: step %-10s ok  %5.1f s  %s" % (name, time.monotonic() - started, summary)
            if shot:
                line += "  [%s]" % shot
            print(line, flush=True)
        started = time.monotonic()
        try:
            summary = self.end()
        except StepFailed as failure:
            return self.failed("end", failure)
        if summary:
            print("walk: %-15s ok  %5.1f s  %s" % ("end", time.monotonic() - started, summary), flush=True)
        return 0

    def failed(self, name, reason):
        print("walk: step %-10s FAILED: %s" % (name, reason), flush=True)
        screen = os.path.join(self.shots, "failed-%s-screen.png" % name)
        ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).save(screen)
        print("walk: the whole screen then: %s" % screen, flush=True)
        self.dump()
        return 1

    def dump(self):
        """What the application showed when a step failed, for the failure message."""
        try:
            app = self.application()
            if app is None:
                # Gone, most likely: its log says why.
                print("walk: the application is not on the accessibility bus", flush=True)
            else:
                for item in descendants(app, 300):
                    if is_showing(item):
                        print("walk:   %s %r" % (role_name(item), item.name), flush=True)
        except Exception as error:
            print("walk: cannot list the application's controls: %s" % error, flush=True)
        if self.args.app_log and os.path.exists(self.args.app_log):
            with open(self.args.app_log, errors="replace") as log:
                tail = log.read()[-3000:]
            print("walk: application log (end):\n" + tail, flush=True)
        # What the development service saw, where this user may read it.
        for title, variable, lines in (("web API requests", "KX_DEV_REQUEST_LOG", 15),
                                       ("tunnel host", "KX_DEV_HOST_LOG", 30)):
            try:
                with open(os.environ.get(variable, ""), errors="replace") as log:
                    tail = log.read().splitlines()[-lines:]
            except OSError:
                continue
            if variable == "KX_DEV_REQUEST_LOG":
                tail = ["%s %s %s" % (e.get("method"), e.get("path"), e.get("body", "")[:120])
                        for e in map(json.loads, tail)]
            print("walk: %s (end):\n  %s" % (title, "\n  ".join(tail)), flush=True)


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
