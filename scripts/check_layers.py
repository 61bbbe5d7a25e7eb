#!/usr/bin/env python3
"""Fails when an include goes the wrong way.

Every include is resolved the way the compiler finds it (beside the including
file first for quotes, then from the repository's top), so `"../editor/x.h"`
and `<app/editor/x.h>` count as much as `"app/editor/x.h"`. Then:
- app/<folder>/ and tests/<folder>/ use folders of the same layer or of a
  lower one, as cmake/layers.txt lists them, and the common code;
- the layers below the design kit and common/ include no Qt Widgets header;
- common/, the channel code both deliverables share, includes only itself;
- host/ includes itself and common/, never the module's code: the two meet
  through the entry point and the channels of common/ only;
- only app/pdf/ and its tests see MuPDF, directly or through a header of
  app/pdf/ that includes it;
- nothing includes a file outside the repository by a relative path.
Header-only code links nothing, so the layer libraries alone cannot catch it.
"""
import argparse
import glob
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
TOPS = ("app", "tests", "host", "common", "bench", "fuzz")
# Layers below the design kit link Qt Core and Gui only.
WIDGETS_FROM = "kit"
PDF_FOLDER = "pdf"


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


def sources(root):
    for top in TOPS:
        for path in sorted(glob.glob(os.path.join(root, top, "**", "*"), recursive=True)):
            if path.endswith(SOURCES) and os.path.isfile(path):
                yield os.path.relpath(path, root).replace(os.sep, "/")


def includes(root, rel):
    """(line number, as written, repository path or None for a system header) of each include."""
    here = os.path.dirname(rel)
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, name = m.groups()
            name = name.strip()
            if os.path.isabs(name):
                yield number, name, None
                continue
            if quote == '"':
                beside = os.path.normpath(os.path.join(here, name)).replace(os.sep, "/")
                if name.startswith(".") or os.path.isfile(os.path.join(root, beside)):
                    yield number, name, beside
                    continue
            yield number, name, os.path.normpath(name).replace(os.sep, "/")


def is_mupdf(name, path):
    written = name.replace("\\", "/")
    return (path or written).split("/")[0] == "mupdf" or "/mupdf/" in written


def check(root):
    order, folder_layer = read_layers(os.path.join(root, "cmake", "layers.txt"))
    rank = {name: i for i, name in enumerate(order)}
    widgets = widget_headers()
    files = list(sources(root))
    found = {rel: list(includes(root, rel)) for rel in files}
    # Headers of app/pdf/ that pass MuPDF on to whoever includes them.
    mupdf_headers = {
        rel
        for rel in files
        if rel.startswith(f"app/{PDF_FOLDER}/") and any(is_mupdf(n, p) for _, n, p in found[rel])
    }
    faults = []
    for rel in files:
        parts = rel.split("/")
        top = parts[0]
        folder = parts[1] if len(parts) > 2 else ""
        layer = None
        if top in ("app", "tests") and folder in folder_layer:
            layer = folder_layer[folder]
        elif top == "app":
            faults.append(f"{rel}: the folder app/{folder}/ is in no layer of cmake/layers.txt")
            continue
        # The code a test of common/ or host/ checks keeps that code's rules.
        side = top if top in ("host", "common") else folder if top == "tests" and folder in ("host", "common") else None
        sees_mupdf = top in ("app", "tests") and folder == PDF_FOLDER
        no_widgets = side == "common" or (layer is not None and rank[layer] < rank[WIDGETS_FROM])
        for number, name, path in found[rel]:
            where = f"{rel}:{number}: {name}"
            target = path.split("/") if path else []
            if path and path.startswith("../"):
                faults.append(f"{where} lies outside the repository")
                continue
            if not sees_mupdf and (is_mupdf(name, path) or path in mupdf_headers):
                faults.append(f"{where} brings in MuPDF, which only app/{PDF_FOLDER}/ and its tests see")
            if top in ("app", "host", "common") and target[:1] == ["tests"]:
                faults.append(f"{where}: the program includes test code")
            if side == "common" and target[:1] in (["app"], ["host"]):
                faults.append(f"{where}: common/ is shared by both deliverables and includes only itself")
            elif side == "host" and target[:1] == ["app"]:
                faults.append(f"{where}: the host reaches the module through common/ and the entry point only")
            elif top == "app" and target[:1] == ["host"]:
                faults.append(f"{where}: the module does not include the host")
            if layer is not None and target[:1] == ["app"] and len(target) > 2:
                other = target[1]
                if other not in folder_layer:
                    faults.append(f"{where} is in no layer")
                elif rank[folder_layer[other]] > rank[layer]:
                    faults.append(f"{where}: {layer} includes the higher layer {folder_layer[other]}")
            if no_widgets and not (path and os.path.isfile(os.path.join(root, path))):
                if target[:1] == ["QtWidgets"] or (len(target) == 1 and name in widgets):
                    faults.append(f"{where}: {layer or side} includes a Qt Widgets header")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument(
        "--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))), help="the repository to check"
    )
    root = parser.parse_args().root
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} wrong-way include(s); see cmake/layers.txt", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
