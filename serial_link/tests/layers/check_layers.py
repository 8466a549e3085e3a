#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The library's sources form layers: each folder of src/ includes only the
folders below it in LAYERS, and no header includes itself back through
others. Prints every include that breaks this; exit 1 when there is one."""
import pathlib
import re
import sys

# Each folder and the folders it may include from (beside its own).
LAYERS = {
    "protocol": set(),
    "text": set(),
    "core": {"protocol", "text"},
    "port_map": {"net", "posix", "text"},
    "net": {"core", "posix", "text"},
    "posix": {"core", "net", "port_map", "text"},
    "win32": {"core"},
}
# Folders that must not include each other's headers at all, in either
# direction, whatever LAYERS allows: the backends stay apart.
APART = [("posix", "win32"), ("net", "win32")]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main(src: pathlib.Path) -> int:
    files = {p.name: p for p in src.glob("*/*") if p.suffix in (".h", ".cpp")}
    problems = []
    graph = {}
    for name, path in sorted(files.items()):
        folder = path.parent.name
        if folder not in LAYERS:
            problems.append(f"{path.relative_to(src)}: folder {folder} is not in the layer table")
            continue
        graph[name] = []
        for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
            target = files.get(pathlib.PurePath(included).name)
            if target is None:
                continue  # the public header or a system header
            graph[name].append(target.name)
            other = target.parent.name
            if other == folder:
                continue
            if other not in LAYERS.get(folder, set()) or (folder, other) in APART or (
                other, folder) in APART:
                problems.append(f"{path.relative_to(src)} includes {target.relative_to(src)}: "
                                f"{folder}/ may include only {sorted(LAYERS[folder]) or 'nothing'}")
    # Cycles among the headers.
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                cycle = trail[trail.index(nxt):] + [nxt] if nxt in trail else [node, nxt]
                problems.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
