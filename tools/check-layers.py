#!/usr/bin/env python3
"""Checks that includes point down the layers.

The layers and their order come from the top CMakeLists.txt (its
`foreach(layer ...)` line, lowest first). A source in one layer may include
the project's headers of its own layer and of the layers below it, never of a
layer above. Besides:
  - api, tunnel, vpn and app include no Qt Widgets header;
  - platform/async, the toolkit every layer links alone, includes nothing
    else of the project;
  - platform/tunneld is the tunnel host's own: nothing outside it includes it;
  - Qt WebEngine is design/webengine's own, the module loaded when the first page
    opens: no other production source includes its headers;
  - no production source includes anything under tests/.
No source is exempt: a program's entry point lives in the highest layer it wires.

A widget header is one named in tools/qt-widget-headers.txt, so the check
runs where Qt is not installed (CI's first stage). Given Qt's widget include
folders, it also fails when a header there is missing from that list.

usage: check-layers.py <source root> [<QtWidgets include dir>...]
       check-layers.py --self-test [<QtWidgets include dir>...]
Prints one line per violation and exits 1 when there is any.
"""

import os
import re
import sys
import tempfile

NO_WIDGETS = {"api", "tunnel", "vpn", "app"}
# Sources the check skips. Kept empty: an entry point that needs an exemption sits in
# the wrong layer (the self-test fails while this lists anything).
ENTRY_POINTS = set()
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
WIDGET_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qt-widget-headers.txt")
WIDGET_MODULES = ("QtWidgets/", "QtWebEngineWidgets/")


def layer_order(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"foreach\(layer ([^)]*)\)", f.read())
    if not match:
        sys.exit("check-layers: no foreach(layer ...) line in the top CMakeLists.txt")
    return match.group(1).split()


def widget_list(path=WIDGET_LIST):
    with open(path, encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip() and not line.startswith("#")}


def widgets_header(name, widgets):
    # <QtWidgets/QLabel> names its module; <QLabel> and <qlabel.h> are looked up.
    return name.startswith(WIDGET_MODULES) or name in widgets


def unlisted(widget_dirs, widgets):
    """The installed widget headers the list lacks: a header it lacks is not checked."""
    found = []
    for folder in widget_dirs:
        for name in sorted(os.listdir(folder)):
            if os.path.isfile(os.path.join(folder, name)) and name not in widgets:
                found.append(f"{os.path.relpath(WIDGET_LIST)}: lacks {name} of {folder}")
    return found


def web_engine_header(name):
    # Every header of Qt WebEngine is named after it: <QWebEngineView>, <qwebenginepage.h>,
    # <QtWebEngineCore/...>.
    return name.lower().startswith(("qwebengine", "qtwebengine"))


def violations(root, widgets):
    order = layer_order(root)
    rank = {layer: i for i, layer in enumerate(order)}
    found = []
    for layer in order:
        base = os.path.join(root, layer)
        for folder, _, files in os.walk(base):
            for file in sorted(files):
                if not file.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, file)
                relative = os.path.relpath(path, root)
                if relative in ENTRY_POINTS:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for bracket, target in INCLUDE.findall(text):
                    problem = judge(layer, relative, bracket, target, rank, widgets)
                    if problem:
                        found.append(f"{relative}: includes {target}: {problem}")
    return found


def judge(layer, relative, bracket, target, rank, widgets):
    if bracket == "<":
        if layer in NO_WIDGETS and widgets_header(target, widgets):
            return f"{layer} must not use Qt Widgets"
        if not relative.startswith("design/webengine/") and web_engine_header(target):
            return "Qt WebEngine is the web engine module's own (design/webengine)"
        return None
    top = target.split("/", 1)[0]
    if top == "tests":
        return "production code must not include tests"
    if top not in rank:
        return None
    if rank[top] > rank[layer]:
        return f"{top} is above {layer}"
    if relative.startswith("platform/async/") and not target.startswith("platform/async/"):
        return "platform/async includes nothing else of the project"
    if target.startswith("platform/tunneld/") and not relative.startswith("platform/tunneld/"):
        return "platform/tunneld is the tunnel host's own"
    return None


def self_test(widget_dirs):
    """Builds a small tree with one fault of each kind and checks each is caught."""
    widgets = widget_list()
    # Allowed includes, each beside a fault of the same shape: none may be flagged.
    allowed = {
        "design/E.cpp": '#include "vpn/manager/VPNManager.h"\n',  # a higher layer includes a lower one
        "app/G.cpp": "#include <QObject>\n#include <QtCore/QTimer>\n",  # Qt Core is no widget header
    }
    cases = {
        "platform/async/A.h": ('#include "platform/hostlink/X.h"\n', "includes nothing else"),
        "platform/hostlink/B.h": ('#include "api/client/C.h"\n', "api is above platform"),
        "vpn/ikev2/C.h": ('#include "platform/tunneld/personal/P.h"\n', "tunnel host's own"),
        "tunnel/D.cpp": ('#include "tests/support/RunTask.h"\n', "must not include tests"),
        # An entry point is judged like any source of its layer.
        "app/main.cpp": ('#include "screens/root/RootView.h"\n', "screens is above app"),
        "api/F.cpp": ("#include <QPushButton>\n", "must not use Qt Widgets"),
        "vpn/H.cpp": ("#include <qwidget.h>\n", "must not use Qt Widgets"),
        "tunnel/I.cpp": ("#include <QtWidgets/QLabel>\n", "must not use Qt Widgets"),
        "design/web/G.h": ("#include <QWebEngineView>\n", "web engine module's own"),
        "screens/H.cpp": ("#include <QtWebEngineCore/QWebEngineProfile>\n", "web engine module's own"),
        "design/web/J.cpp": ("#include <qwebenginepage.h>\n", "web engine module's own"),
    }
    ok = True
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("foreach(layer platform api tunnel vpn design app screens extension)\n")
        files = {**allowed, **{path: text for path, (text, _) in cases.items()}}
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = violations(root, widgets)

        # A widget header of the installed Qt that the list lacks is reported.
        qt = os.path.join(root, "qt")
        os.makedirs(qt)
        for name in ("QPushButton", "QNewWidget"):
            open(os.path.join(qt, name), "w", encoding="utf-8").close()
        stale = unlisted([qt], widgets)
    if [line.rsplit(" of ", 1)[0].rsplit(" ", 1)[1] for line in stale] != ["QNewWidget"]:
        print("self-test: a header missing from the widget list not reported alone:", stale)
        ok = False
    if ENTRY_POINTS:
        print("self-test: sources exempt from the check:", ", ".join(sorted(ENTRY_POINTS)))
        ok = False
    for path in allowed:
        if any(line.startswith(path) for line in found):
            print(f"self-test: {path} flagged though it is allowed")
            ok = False
    for path, (_, expected) in cases.items():
        if not any(line.startswith(path) and expected in line for line in found):
            print(f"self-test: {path} not caught ({expected})")
            ok = False
    # Where Qt is installed, the list is checked against it.
    for line in unlisted(widget_dirs, widgets):
        print("self-test:", line)
        ok = False
    return ok


def main(argv):
    if len(argv) >= 2 and argv[1] == "--self-test":
        return 0 if self_test(argv[2:]) else 1
    if len(argv) < 2:
        print(__doc__)
        return 2
    widgets = widget_list()
    found = violations(argv[1], widgets) + unlisted(argv[2:], widgets)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
