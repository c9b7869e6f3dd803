#!/usr/bin/env python3
"""Checks that the sources keep their layers.

Three things are checked, each from the sources themselves:
  - includes between folders: a file includes only its own folder and folders of a lower layer;
  - Qt modules: a logic file includes only the Qt modules its folder may use; the window files
    (named as such below) may use Qt Widgets and Qt PrintSupport besides;
  - links: a library links only libraries of its own or lower layers, only a window library
    reaches Qt Widgets or Qt PrintSupport through its dependencies, and the libraries of pure
    logic (conversions, the kinds table, frames, the evaluation, the texts' lookup) reach Qt Core
    alone.

Run: check_layers.py SRC_DIR QT_INCLUDE_DIR. Prints every arrow against the layers and exits 1 if
there is one.
"""
import fnmatch
import os
import re
import sys

# Folder -> (layer, Qt modules its logic may use). A folder may include and link only its own
# folder and folders of a lower layer.
FOLDERS = {
    "common": (0, {"QtCore"}),
    "ui_text": (0, {"QtCore"}),
    "state": (1, {"QtCore", "QtGui"}),
    "settings": (1, {"QtCore"}),
    "widgets": (1, {"QtCore", "QtGui", "QtWidgets"}),
    "link": (2, {"QtCore", "QtNetwork", "QtSerialPort"}),
    "acquisition": (2, {"QtCore", "QtGui"}),
    "run": (3, {"QtCore"}),
    "storage": (4, {"QtCore", "QtSql"}),
    "report": (5, {"QtCore", "QtGui"}),
    "calibration": (5, {"QtCore"}),
    "history": (6, {"QtCore", "QtGui"}),
    "statistics": (6, {"QtCore", "QtGui"}),
    "batch": (6, {"QtCore", "QtGui"}),
    "console": (7, {"QtCore", "QtGui"}),
    "window": (8, {"QtCore", "QtGui"}),
    "web": (9, {"QtCore", "QtGui", "QtNetwork"}),
    "app": (10, {"QtCore", "QtGui"}),
}

# Files that are windows (widgets, dialogs, printing): they may use Qt Widgets and PrintSupport.
WINDOW_FILES = ["*_window", "*_tab", "plot_view", "qt_prompter", "operator_fields", "window_entry",
                "report_printer", "widget_texts", "main"]
WINDOW_MODULES = {"QtWidgets", "QtPrintSupport"}

# Files that use one Qt module more than their folder: the window walker of the texts reads actions.
EXTRA_MODULES = {
    ("ui_text", "widget_texts"): {"QtGui"},
}

# Libraries that are windows: their links may reach Qt Widgets.
WINDOW_LIBRARIES = {"varnot_widgets", "varnot_window", "varnot_history_window", "varnot_calibration_window",
                    "varnot_statistics_window", "varnot_batch_tab", "varnot_report_printer", "varnot_ui_widgets"}

# Libraries of pure logic: their links reach Qt Core and nothing else of Qt.
PURE_LIBRARIES = {"varnot_common", "varnot_ui_text", "varnot_kinds", "varnot_frames", "varnot_evaluation"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
LIBRARY = re.compile(r"varnot_library\(\s*(\w+)(.*?)\)\s*$", re.S | re.M)
QT_TARGET = re.compile(r"Qt6::(\w+)")


def is_window_file(name):
    return any(fnmatch.fnmatch(name, p) for p in WINDOW_FILES)


def qt_module(header, qt_dir, cache={}):
    if header not in cache:
        cache[header] = next((m for m in sorted(os.listdir(qt_dir)) if m.startswith("Qt")
                              and os.path.isfile(os.path.join(qt_dir, m, header))), None)
    return cache[header]


def check_includes(src, qt_dir, faults):
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in FOLDERS:
            faults.append(f"{folder}/: a folder without a layer (add it to FOLDERS)")
            continue
        layer, modules = FOLDERS[folder]
        for root, _, files in os.walk(path):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                stem = os.path.splitext(f)[0]
                allowed = set(modules) | EXTRA_MODULES.get((folder, stem), set())
                if is_window_file(stem):
                    allowed |= WINDOW_MODULES
                rel = os.path.relpath(os.path.join(root, f), src)
                text = open(os.path.join(root, f), encoding="utf-8").read()
                for kind, name in INCLUDE.findall(text):
                    if kind == '"' and "/" in name:
                        other = name.split("/")[0]
                        if other == folder or other not in FOLDERS:
                            continue
                        if FOLDERS[other][0] >= layer:
                            faults.append(f"{rel}: includes {name} (layer {FOLDERS[other][0]} from layer {layer})")
                    elif kind == "<" and name.startswith("Q"):
                        module = qt_module(name.split("/")[-1], qt_dir)
                        if module and module not in allowed:
                            faults.append(f"{rel}: includes <{name}> of {module}")


def check_links(src, faults):
    libraries = {}  # name -> (folder, deps)
    for folder in sorted(os.listdir(src)):
        cmake = os.path.join(src, folder, "CMakeLists.txt")
        if folder not in FOLDERS or not os.path.isfile(cmake):
            continue
        text = re.sub(r"#.*", "", open(cmake, encoding="utf-8").read())
        for name, rest in LIBRARY.findall(text):
            deps = rest.split("DEPS", 1)[1].split() if "DEPS" in rest else []
            libraries[name] = (folder, deps)

    def reach(name, seen):
        for d in libraries.get(name, (None, []))[1]:
            if d not in seen:
                seen.add(d)
                reach(d, seen)
        return seen

    for name, (folder, deps) in sorted(libraries.items()):
        layer, modules = FOLDERS[folder]
        for d in deps:
            if d in libraries and FOLDERS[libraries[d][0]][0] > layer:
                faults.append(f"{name} ({folder}/) links {d} ({libraries[d][0]}/, a higher layer)")
        if name in PURE_LIBRARIES:
            for d in sorted(reach(name, set())):
                m = QT_TARGET.fullmatch(d)
                if m and m.group(1) != "Core":
                    faults.append(f"{name} ({folder}/) reaches Qt6::{m.group(1)}, being pure logic")
        if name in WINDOW_LIBRARIES:
            continue
        for d in sorted(reach(name, set())):
            m = QT_TARGET.fullmatch(d)
            if m and "Qt" + m.group(1) in WINDOW_MODULES:
                faults.append(f"{name} ({folder}/) reaches Qt6::{m.group(1)}, not being a window library")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    src, qt_dir = sys.argv[1], sys.argv[2]
    faults = []
    check_includes(src, qt_dir, faults)
    check_links(src, faults)
    for f in faults:
        print(f)
    print(f"{len(faults)} arrow(s) against the layers" if faults else "layers hold")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
