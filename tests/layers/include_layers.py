#!/usr/bin/env python3
"""The layers of src/, written down once and checked.

Every `#include "..."` of a file in src/ is an edge from the file's folder to the folder
it names. LAYERS says which edges are allowed: each folder may include its own files and
those of the folders in its row, nothing else. An entry may also name one header, where a
folder may use only that part of another (the terminal sees of the screens only the
console's interface). A test (`*_test.cpp`) keeps its folder's row and may also include
the test support of tests/.

Run with the path of src/; prints every edge the table does not allow, as file:line, and
exits 1 when there is one.
"""

import re
import sys
from pathlib import Path

# From the top down: the key loop above the screens and the document, those above the
# console and the shared types; the terminal under the console's interface; the
# process's signals at the bottom. The shared types and the signals include nothing of
# ours.
LAYERS = {
    "main.cpp": {"viewer", "document", "screen", "terminal", "model", "process"},
    "viewer": {"document", "screen", "model", "process"},
    "document": {"model", "process"},
    "screen": {"model", "process"},
    "terminal": {
        "screen/console_device.h",
        "screen/plain_report.h",
        "screen/console_cells.h",
        "screen/cp437.h",
        "process",
    },
    "model": set(),
    "process": set(),
}

# What a test may include besides its folder's row.
TEST_SUPPORT = {"test_support.h", "scripted_terminal.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp"}


def layer_of(path: Path, src: Path) -> str:
    """The row of LAYERS a file of src/ belongs to: its folder, or its own name (main.cpp)."""
    parts = path.relative_to(src).parts
    return parts[0]


def allowed(layer: str, target: str) -> bool:
    """Whether a file of `layer` may include `target` (a path relative to src/)."""
    folder = target.split("/")[0]
    if folder == layer:
        return True
    row = LAYERS[layer]
    return folder in row or target in row


def problems(src: Path):
    """Every edge the table does not allow, as (file, line number, reason)."""
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        layer = layer_of(path, src)
        name = path.relative_to(src.parent)
        if layer not in LAYERS:
            yield name, 0, f"'{layer}' has no row in the table of layers"
            continue
        is_test = path.name.endswith("_test.cpp")
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if "/" not in target:
                if is_test and target in TEST_SUPPORT:
                    continue
                if (path.parent / target).is_file():
                    continue
                yield name, number, f"includes \"{target}\", which is neither in src/ nor the test support"
                continue
            if not (src / target).is_file():
                yield name, number, f"includes \"{target}\", which is not a file of src/"
            elif target.split("/")[0] not in LAYERS:
                yield name, number, f"includes \"{target}\", of a folder with no row in the table"
            elif not allowed(layer, target):
                yield name, number, f"{layer} may not include \"{target}\""


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: include_layers.py SRC_DIR", file=sys.stderr)
        return 2
    src = Path(sys.argv[1]).resolve()
    found = list(problems(src))
    for name, number, reason in found:
        print(f"{name}:{number}: {reason}" if number else f"{name}: {reason}")
    if found:
        print(f"{len(found)} include(s) against the layers of src/ (the table is in {Path(__file__).name})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
