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
  - no production source includes anything under tests/.
app/main.cpp, the application's entry point, wires every layer and is exempt.

usage: check-layers.py <source root> <QtWidgets include dir>...
       check-layers.py --self-test <QtWidgets include dir>...
Prints one line per violation and exits 1 when there is any.
"""

import os
import re
import sys
import tempfile

NO_WIDGETS = {"api", "tunnel", "vpn", "app"}
# Entry points of executables wire every layer; they belong to no library.
ENTRY_POINTS = {"app/main.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_order(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = re.search(r"foreach\(layer ([^)]*)\)", f.read())
    if not match:
        sys.exit("check-layers: no foreach(layer ...) line in the top CMakeLists.txt")
    return match.group(1).split()


def widgets_header(name, widget_dirs):
    return any(os.path.isfile(os.path.join(d, name)) for d in widget_dirs)


def violations(root, widget_dirs):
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
                    problem = judge(layer, relative, bracket, target, rank, widget_dirs)
                    if problem:
                        found.append(f"{relative}: includes {target}: {problem}")
    return found


def judge(layer, relative, bracket, target, rank, widget_dirs):
    if bracket == "<":
        if layer in NO_WIDGETS and widgets_header(target, widget_dirs):
            return f"{layer} must not use Qt Widgets"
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
    widget = next((n for d in widget_dirs for n in ("QWidget", "QPushButton") if os.path.isfile(os.path.join(d, n))),
                  None)
    cases = {
        "platform/async/A.h": ('#include "platform/hostlink/X.h"\n', "includes nothing else"),
        "platform/hostlink/B.h": ('#include "api/client/C.h"\n', "api is above platform"),
        "vpn/ikev2/C.h": ('#include "platform/tunneld/personal/P.h"\n', "tunnel host's own"),
        "tunnel/D.cpp": ('#include "tests/support/RunTask.h"\n', "must not include tests"),
        "design/E.cpp": ('#include "vpn/manager/VPNManager.h"\n', "vpn is below design"),
    }
    if widget:
        cases["api/F.cpp"] = (f"#include <{widget}>\n", "must not use Qt Widgets")
    with tempfile.TemporaryDirectory() as root:
        with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as f:
            f.write("foreach(layer platform api tunnel vpn design app screens extension)\n")
        for path, (text, _) in cases.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = violations(root, widget_dirs)
    ok = True
    for path, (_, expected) in cases.items():
        if expected == "vpn is below design":
            # A higher layer including a lower one is the allowed direction.
            if any(line.startswith(path) for line in found):
                print(f"self-test: {path} flagged though it points down")
                ok = False
            continue
        if not any(line.startswith(path) and expected in line for line in found):
            print(f"self-test: {path} not caught ({expected})")
            ok = False
    if not widget:
        print("self-test: no Qt Widgets headers found in", widget_dirs)
        ok = False
    return ok


def main(argv):
    if len(argv) >= 2 and argv[1] == "--self-test":
        return 0 if self_test(argv[2:]) else 1
    if len(argv) < 3:
        print(__doc__)
        return 2
    found = violations(argv[1], argv[2:])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
