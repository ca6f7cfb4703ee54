#!/usr/bin/env python3
"""Checks the include graph of the program's sources.

    check-layers.py SRC_DIR

Every folder of SRC_DIR belongs to a layer; a file may include files of its own
layer and of the layers below, never one above, and never a sibling of its layer
(the editor's screens and the command line know nothing of each other). Files that
belong together (Foo.h and Foo.cpp) must not depend on each other in a circle, and
neither may folders. Prints every fault and a summary line; the exit status is 1
when there is a fault.
"""

import os
import re
import sys
from collections import defaultdict

# Lowest first. Folders on one line are one layer; "siblings" may not include each other.
LAYERS = [
    ["transport"],
    ["protocol", "ir", "presets", "sim", "library", "backup"],
    ["ui", "cli"],
    ["app"],
]
SIBLINGS_APART = {"ui", "cli"}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)


def layer_of(folder):
    for rank, folders in enumerate(LAYERS):
        if folder in folders:
            return rank
    return None


def sources(root):
    for dirpath, dirnames, names in os.walk(root):
        dirnames.sort()
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(dirpath, name), root)


def resolve(root, including, target):
    """The included file relative to root, or None when it is not one of ours."""
    for base in (os.path.dirname(including), ""):
        candidate = os.path.normpath(os.path.join(base, target))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def top(path):
    return path.split(os.sep)[0]


def unit(path):
    return os.path.splitext(path)[0]


def circles(edges):
    """Strongly connected groups of more than one node (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    nodes = set(edges) | {n for targets in edges.values() for n in targets}

    for start in sorted(nodes):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return sorted(found)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2

    root = argv[1]
    upward = []
    unit_edges = defaultdict(set)
    folder_edges = defaultdict(set)

    for path in sources(root):
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        here = top(path)
        here_rank = layer_of(here)
        if here_rank is None:
            upward.append(f"{path}: its folder {here}/ belongs to no layer")
            continue
        for target in INCLUDE.findall(text):
            included = resolve(root, path, target)
            if included is None:
                continue
            there = top(included)
            there_rank = layer_of(there)
            if there_rank is None:
                continue
            if there_rank > here_rank or (there != here and {here, there} <= SIBLINGS_APART):
                upward.append(f"{path} includes {included}: {there}/ is not below {here}/")
            if unit(included) != unit(path):
                unit_edges[unit(path)].add(unit(included))
            included_folder = os.path.dirname(included)
            if included_folder != os.path.dirname(path):
                folder_edges[os.path.dirname(path)].add(included_folder)

    unit_circles = circles(unit_edges)
    folder_circles = circles(folder_edges)

    for fault in upward:
        print(fault)
    for group in unit_circles:
        print("files in a circle: " + " -> ".join(group))
    for group in folder_circles:
        print("folders in a circle: " + " -> ".join(group))

    faults = len(upward) + len(unit_circles) + len(folder_circles)
    print(f"{len(upward)} includes against the layers, {len(unit_circles)} circles of files, "
          f"{len(folder_circles)} circles of folders")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
