#!/usr/bin/env python3
"""Fails when an include goes the wrong way between the layers of app/.

Every `#include "app/<folder>/..."` in app/<folder>/ and tests/<folder>/ must
name a folder of the same layer or of a lower one, as cmake/layers.txt lists
them. The layers without widgets must not include Qt Widgets headers either.
Header-only code links nothing, so the layer libraries alone cannot catch it.
"""
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Layers below the design kit link Qt Core and Gui only.
WIDGETS_FROM = "kit"


def read_layers(path):
    order, folder_layer = [], {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, folders = line.partition(":")
            order.append(name.strip())
            for folder in folders.split():
                folder_layer[folder] = name.strip()
    return order, folder_layer


def widget_headers():
    names = set()
    for folder in glob.glob("/usr/include/*/qt6/QtWidgets") + glob.glob("/usr/include/qt6/QtWidgets"):
        names.update(os.listdir(folder))
    return names


def main():
    order, folder_layer = read_layers(os.path.join(ROOT, "cmake", "layers.txt"))
    rank = {name: i for i, name in enumerate(order)}
    widgets = widget_headers()
    faults = []
    for top in ("app", "tests"):
        for path in sorted(glob.glob(os.path.join(ROOT, top, "*", "**", "*.*"), recursive=True)):
            if not path.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(path, ROOT)
            folder = rel.split(os.sep)[1]
            if folder not in folder_layer:
                if top == "app":
                    faults.append(f"{rel}: the folder app/{folder}/ is in no layer of cmake/layers.txt")
                continue
            layer = folder_layer[folder]
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    quote, name = m.groups()
                    parts = name.split("/")
                    if quote == '"' and len(parts) > 2 and parts[0] == "app":
                        target = parts[1]
                        if target not in folder_layer:
                            faults.append(f"{rel}:{number}: {name} is in no layer")
                        elif rank[folder_layer[target]] > rank[layer]:
                            faults.append(
                                f"{rel}:{number}: {layer} includes {name} of the higher layer {folder_layer[target]}"
                            )
                    elif quote == "<" and rank[layer] < rank[WIDGETS_FROM]:
                        if parts[0] == "QtWidgets" or (len(parts) == 1 and name in widgets):
                            faults.append(f"{rel}:{number}: {layer} includes the Qt Widgets header {name}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} wrong-way include(s); see cmake/layers.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
