#!/usr/bin/env python3
"""Checks the includes between tome's layers.

The layers and what each links are read from src/layers.txt; a file belongs to the layer of
its folder (sub-folders included) and may include headers of its own layer and of the layers
below it, never of a layer above. Outside src/platform no file includes a system header other
than the C++ standard library's (and the pure libraries named below): the terminal, POSIX and
the spooler belong to platform. Run with the source folder; prints each fault and exits 1 if
there is one.

With --table PAGE, checks instead that the layer table in PAGE (docs/ARCHITECTURE.md) lists
every layer of src/layers.txt once, with its library and the layers it links.
"""
import pathlib
import re
import sys


def read_layers(root):
    """src/layers.txt: each layer's folder, kind and the layers it links directly, in order."""
    layers = {}
    for line in (root / "src/layers.txt").read_text(encoding="utf-8").splitlines():
        fields = line.split("#")[0].split()
        if fields:
            name, folder, kind, *links = fields
            layers[name] = {"folder": folder, "kind": kind, "links": links}
    return layers


# The layer whose files may include the terminal library, POSIX and the spooler's headers.
SYSTEM_LAYER = "platform"
# tome-pack's own files, which read and write files with POSIX calls.
FILES_LAYER = "pack"
# Libraries without a terminal, a file or a process of their own, usable by any layer.
PURE_LIBRARY_HEADERS = {
    "utf8proc.h",
    "cmark-gfm.h",
    "cmark-gfm-core-extensions.h",
    "zstd.h",
    "zstd_errors.h",
    "zlib.h",
    "lzma.h",
    "bzlib.h",
}
# Headers that only platform may include, in tools/pack too.
PLATFORM_ONLY = re.compile(r"^(curses\.h|ncurses.*|term\.h|termcap\.h|termios\.h|cups/.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def below(layers, layer, seen=None):
    seen = set() if seen is None else seen
    for lower in layers[layer]["links"]:
        if lower not in seen:
            seen.add(lower)
            below(layers, lower, seen)
    return seen


def files_of(root, layers):
    for layer, entry in layers.items():
        for path in sorted((root / entry["folder"]).rglob("*")):
            if path.suffix in (".h", ".cpp"):
                yield layer, path


def graph_faults(layers):
    """A layer links only layers on lines above it."""
    seen = set()
    for layer, entry in layers.items():
        for lower in entry["links"]:
            if lower not in seen:
                yield f"src/layers.txt: {layer} links {lower}, which is not on a line above it"
        seen.add(layer)


def faults(root):
    layers = read_layers(root)
    yield from graph_faults(layers)
    for layer, path in files_of(root, layers):
        allowed = below(layers, layer) | {layer}
        name = path.relative_to(root)
        for kind, header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if kind == '"':
                if ".." in header.split("/"):
                    yield f"{name}: includes {header} by a relative path"
                    continue
                top = header.split("/")[0] if "/" in header else layer
                if top in layers and top not in allowed:
                    yield f"{name}: layer {layer} includes {header} of layer {top} above it"
            elif layer == SYSTEM_LAYER:
                continue
            elif PLATFORM_ONLY.match(header):
                yield f"{name}: only src/platform may include <{header}>"
            elif layer != FILES_LAYER and (header.endswith(".h") or "/" in header):
                if header not in PURE_LIBRARY_HEADERS:
                    yield f"{name}: only src/platform may include the system header <{header}>"


TABLE_HEADING = ["layer", "library", "links directly", "owns"]


def table_rows(page):
    """The rows of the page's layer table, as lists of cells."""
    rows, inside = [], False
    for line in page.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|"):
            inside = False
        elif cells == TABLE_HEADING:
            inside = True
        elif inside and not set("".join(cells)) <= set("-: "):
            rows.append(cells)
    return rows


def table_faults(layers, page, name="the page"):
    rows = table_rows(page)
    if not rows:
        yield f"{name}: no table headed {' | '.join(TABLE_HEADING)}"
        return
    listed = [row[0] for row in rows]
    for layer in layers:
        if listed.count(layer) != 1:
            yield f"{name}: the table lists layer {layer} {listed.count(layer)} times, not once"
    for layer in listed:
        if layer not in layers:
            yield f"{name}: the table lists {layer}, which src/layers.txt does not have"
    for layer, library, links, *_ in rows:
        entry = layers.get(layer)
        if entry is None:
            continue
        if entry["kind"] != "program" and library != f"`tome_{layer}`":
            yield f"{name}: layer {layer}'s library is `tome_{layer}`, not {library}"
        written = [] if links == "nothing" else [link.strip() for link in links.split(",")]
        if written != entry["links"]:
            linked = ", ".join(entry["links"]) or "nothing"
            yield f"{name}: layer {layer} links {linked} in src/layers.txt, not {links}"


def main():
    arguments = sys.argv[1:]
    table = None
    if "--table" in arguments:
        at = arguments.index("--table")
        table = pathlib.Path(arguments[at + 1])
        del arguments[at : at + 2]
    root = pathlib.Path(arguments[0] if arguments else ".").resolve()
    if table is None:
        found = list(faults(root))
    else:
        found = list(table_faults(read_layers(root), table.read_text(encoding="utf-8"), table))
    for fault in found:
        print(fault, file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
