#!/usr/bin/env python3
"""Fails when a file includes a header from a folder its own folder does not link.

Each folder of src/ is one library; the build lists what each links (layers.txt, written when
the build is configured), and only folders below it in the order of the layers. A file of a
folder may include its own folder's headers and those of the folders its library links: an
include of a layer above, or of a sibling it does not link, is an error. The tests of a folder
(tests/<folder>/) may also make their fixtures with any layer that does not stand on their
folder (an exports test records with the engine), and use the shared helpers in tests/common/;
a layer above their folder they may not reach.

usage: include_layers.py LAYERS_TXT SRC_DIR TESTS_DIR
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_graph(path):
    graph = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        name, _, deps = line.partition(":")
        graph[name.strip()] = {d for d in deps.split(",") if d}
    return graph


def below(graph, folder):
    reached, todo = set(), [folder]
    while todo:
        for dep in graph.get(todo.pop(), ()):
            if dep not in reached:
                reached.add(dep)
                todo.append(dep)
    return reached


def check_tree(root, folder, allowed, known, extra_allowed, errors):
    scanned = 0
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        scanned += 1
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            top = included.split("/", 1)[0]
            if "/" not in included:
                continue  # the file's own neighbour or a generated file (moc)
            if top in allowed or top in extra_allowed:
                continue
            if top in known:
                errors.append(f"{path}:{number}: {folder} includes \"{included}\", "
                              f"which {folder} may not reach (it reaches {', '.join(sorted(allowed - {folder})) or 'no layer'})")
    return scanned


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    graph = read_graph(sys.argv[1])
    src = pathlib.Path(sys.argv[2])
    tests = pathlib.Path(sys.argv[3])
    known = set(graph)
    errors = []
    # A folder of src/ that is no library would escape the check.
    for folder in sorted(p.name for p in src.iterdir() if p.is_dir()):
        if folder not in known:
            errors.append(f"{src / folder}: a folder of code that is no library of the build")
    for folder, deps in graph.items():
        allowed = {folder} | deps
        if not (src / folder).is_dir():
            errors.append(f"{src / folder}: the build's library {folder} has no folder")
            continue
        if check_tree(src, folder, allowed, known, set(), errors) == 0:
            errors.append(f"{src / folder}: no sources found")
        if (tests / folder).is_dir():
            not_above = {other for other in graph if folder not in below(graph, other)}
            check_tree(tests, folder, not_above, known, {"common"}, errors)
    for error in errors:
        print(error)
    if not errors:
        print(f"{len(graph)} layers, every include points down")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
