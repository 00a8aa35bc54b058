#!/usr/bin/env python3
"""Source rules that no compiler enforces.

  - The layer list is written once, in the top CMakeLists.txt; the copies that
    cannot read it must name the same layers: the layer line of
    docs/ARCHITECTURE.md (same order) and the HeaderFilterRegex of .clang-tidy
    (same set), so a new layer is neither undocumented nor left unchecked.
  - A view starts a model's work through the model's own public slots: no
    `detach(` in screens/**/*View.cpp. The model owns its coroutines and guards
    them against its own end; a view that detaches one decides that lifetime
    for it.
  - A view model holds what is shown and the rules, never how: no geometry,
    colours, images or view-library types in screens/**/*ViewModel.h. A view
    measures itself and places its own pop-ups; it picks its look from the
    model's plain state.

usage: check-sources.py <source root>
       check-sources.py --self-test
Prints one line per violation and exits 1 when there is any. Needs only Python.
"""

import os
import re
import sys
import tempfile

LAYERS = re.compile(r"foreach\(layer ([^)]*)\)")
# The documented order, a line of its own: `platform < api < ... < extension`.
DOC_LAYERS = re.compile(r"^\s*(\w+(?:\s*<\s*\w+)+)\s*$", re.M)
TIDY_FILTER = re.compile(r"^HeaderFilterRegex:\s*'/\(([^)]*)\)/'\s*$", re.M)
DETACH = re.compile(r"\bdetach\s*\(")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
VIEW_TYPES = re.compile(
    r"\b(QRectF?|QPointF?|QSizeF?|QColor|QPixmap|QImage|QIcon|QFont|QBrush|QPen|QWidget|QPalette)\b"
    r"|\b(design|theme)::"
    r'|#\s*include\s*[<"](QtWidgets/|QtGui/|design/|theme/)'
)


def read(root, relative):
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as f:
        return f.read()


def cmake_layers(root):
    match = LAYERS.search(read(root, "CMakeLists.txt"))
    return match.group(1).split() if match else None


def check_docs(root, layers):
    lines = DOC_LAYERS.findall(read(root, "docs/ARCHITECTURE.md"))
    if not lines:
        return ["docs/ARCHITECTURE.md: no layer line (`platform < api < ...`)"]
    documented = [name.strip() for name in lines[0].split("<")]
    if documented != layers:
        return [f"docs/ARCHITECTURE.md: layers {' < '.join(documented)}, CMakeLists.txt has {' < '.join(layers)}"]
    return []


def check_tidy(root, layers):
    match = TIDY_FILTER.search(read(root, ".clang-tidy"))
    if not match:
        return [".clang-tidy: no HeaderFilterRegex of the form '/(layer|...)/'"]
    filtered = set(match.group(1).split("|"))
    found = []
    if set(layers) - filtered:
        found.append(f".clang-tidy: HeaderFilterRegex leaves out {', '.join(sorted(set(layers) - filtered))}")
    if filtered - set(layers):
        found.append(f".clang-tidy: HeaderFilterRegex names {', '.join(sorted(filtered - set(layers)))}, not a layer")
    return found


def check_views(root):
    found = []
    base = os.path.join(root, "screens")
    for folder, _, files in os.walk(base):
        for file in sorted(files):
            if not file.endswith("View.cpp"):
                continue
            relative = os.path.relpath(os.path.join(folder, file), root)
            code = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), read(root, relative))
            for number, line in enumerate(code.splitlines(), 1):
                if DETACH.search(line):
                    found.append(f"{relative}:{number}: detaches a task: call the model's slot that starts it")
    return found


def check_models(root):
    found = []
    base = os.path.join(root, "screens")
    for folder, _, files in os.walk(base):
        for file in sorted(files):
            if not file.endswith("ViewModel.h"):
                continue
            relative = os.path.relpath(os.path.join(folder, file), root)
            code = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), read(root, relative))
            for number, line in enumerate(code.splitlines(), 1):
                match = VIEW_TYPES.search(line)
                if match:
                    found.append(f"{relative}:{number}: {match.group(0).strip()} in a view model: the view holds it")
    return found


def violations(root):
    layers = cmake_layers(root)
    if not layers:
        return ["CMakeLists.txt: no foreach(layer ...) line"]
    return check_docs(root, layers) + check_tidy(root, layers) + check_views(root) + check_models(root)


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def self_test():
    """Runs each rule over a small tree that breaks it, and over one that keeps it."""
    cmake = "foreach(layer platform api app screens)\n"
    sound = {
        "CMakeLists.txt": cmake,
        "docs/ARCHITECTURE.md": "```\nplatform < api < app < screens\n```\n",
        ".clang-tidy": "Checks: '-*'\nHeaderFilterRegex: '/(platform|api|app|screens)/'\n",
        "screens/a/AView.cpp": "// never detach(model.load()) here\nvoid f() { model->load(); }\n",
        "screens/a/AViewModel.cpp": "void AViewModel::load() { detach(this, fetch(), \"a\"); }\n",
        "screens/a/AViewModel.h": "// the view keeps the QRectF of its box\nclass AViewModel { bool m_isOpen; };\n",
    }
    cases = [
        ("docs lack a layer", {"docs/ARCHITECTURE.md": "platform < api < screens\n"}, "docs/ARCHITECTURE.md: layers"),
        ("docs reorder", {"docs/ARCHITECTURE.md": "platform < app < api < screens\n"}, "docs/ARCHITECTURE.md: layers"),
        ("tidy leaves out a layer", {".clang-tidy": "HeaderFilterRegex: '/(platform|api|app)/'\n"},
         "leaves out screens"),
        ("tidy names a stranger", {".clang-tidy": "HeaderFilterRegex: '/(platform|api|app|screens|tests)/'\n"},
         "names tests"),
        ("view detaches", {"screens/a/BView.cpp": "void f()\n{\n    detach(m, m->load(), \"b\");\n}\n"},
         "screens/a/BView.cpp:3: detaches"),
        ("model keeps geometry", {"screens/a/BViewModel.h": "#include <QObject>\nclass B {\n    QRectF m_box;\n};\n"},
         "screens/a/BViewModel.h:3: QRectF"),
        ("model keeps a colour", {"screens/a/BViewModel.h": "QColor statusColor() const;\n"},
         "screens/a/BViewModel.h:1: QColor"),
        ("model keeps a style record", {"screens/a/BViewModel.h": "#include \"design/toggle/Data.h\"\n"},
         "screens/a/BViewModel.h:1: #include \"design/"),
        ("model names a preset", {"screens/a/BViewModel.h": "auto look = theme::Preset::grey();\n"},
         "screens/a/BViewModel.h:1: theme::"),
    ]
    ok = True
    with tempfile.TemporaryDirectory() as root:
        for relative, text in sound.items():
            write(root, relative, text)
        clean = violations(root)
        if clean:
            print("self-test: a sound tree flagged:", clean)
            ok = False
    for name, broken, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for relative, text in {**sound, **broken}.items():
                write(root, relative, text)
            found = violations(root)
        if not any(expected in line for line in found):
            print(f"self-test: {name} not caught ({expected}): {found}")
            ok = False
    return ok


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return 0 if self_test() else 1
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = violations(argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
