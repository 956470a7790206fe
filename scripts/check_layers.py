#!/usr/bin/env python3
"""Checks the includes between tome's layers.

A file may include headers of its own layer and of the layers below it, never of a layer
above. Outside src/platform no file includes a system header other than the C++ standard
library's (and the pure libraries named below): the terminal, POSIX and the spooler belong
to platform. Run with the source folder; prints each fault and exits 1 if there is one.
"""
import pathlib
import re
import sys

# Each layer and the layers it builds on directly; what those build on comes with them.
LAYERS = {
    "support": [],
    "document": ["support"],
    "screen": ["support"],
    "page": ["document", "screen"],
    "dialogs": ["page"],
    "search": ["dialogs"],
    "output": ["dialogs"],
    "viewer": ["search", "output"],
    "platform": ["viewer", "packing"],
    "headless": ["screen", "output"],
    "reader": ["platform"],
    "packing": ["document"],
    "pack": ["packing"],  # tools/pack
}
# Libraries without a terminal, a file or a process of their own, usable by any layer.
PURE_LIBRARY_HEADERS = {"utf8proc.h", "cmark-gfm.h", "cmark-gfm-core-extensions.h"}
# Headers that only platform may include, in tools/pack too.
PLATFORM_ONLY = re.compile(r"^(curses\.h|ncurses.*|term\.h|termcap\.h|termios\.h|cups/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def below(layer, seen=None):
    seen = set() if seen is None else seen
    for lower in LAYERS[layer]:
        if lower not in seen:
            seen.add(lower)
            below(lower, seen)
    return seen


def files_of(root):
    for layer in LAYERS:
        folder = root / ("tools/pack" if layer == "pack" else f"src/{layer}")
        for path in sorted(folder.rglob("*")):
            if path.suffix in (".h", ".cpp"):
                yield layer, path


def faults(root):
    for layer, path in files_of(root):
        allowed = below(layer) | {layer}
        name = path.relative_to(root)
        for kind, header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if kind == '"':
                if ".." in header.split("/"):
                    yield f"{name}: includes {header} by a relative path"
                    continue
                top = header.split("/")[0] if "/" in header else layer
                if top in LAYERS and top not in allowed:
                    yield f"{name}: layer {layer} includes {header} of layer {top} above it"
            elif layer == "platform":
                continue
            elif PLATFORM_ONLY.match(header):
                yield f"{name}: only src/platform may include <{header}>"
            elif layer != "pack" and (header.endswith(".h") or "/" in header):
                if header not in PURE_LIBRARY_HEADERS:
                    yield f"{name}: only src/platform may include the system header <{header}>"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(faults(root))
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
