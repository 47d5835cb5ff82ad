#!/usr/bin/env python3
"""Fails when a folder's code includes a header of a floor above it.

The folders are floors, one top folder each: packages/ (Obrisk) at the bottom; platform/ (the
stand-ins for the host and the outside packages); runtime/, the runtime packages that stand on them
(Zentor, Message, Ismerk);
business/ (with the code dictionaries, business/calvet); modules/; and on top the programs, app/
and tools/. An include only goes down (or stays on its floor). Tests, benchmarks and fuzz
harnesses serve the tests and are not floors.

usage: check-layers.py [top of the checkout]
"""
import os
import re
import sys

FLOORS = [
    ("packages/", 0),
    ("platform/", 1),
    ("runtime/", 2),
    ("business/", 3),
    ("modules/", 4),
    ("app/", 5),
    ("tools/", 5),
]
NAMES = ["packages", "platform", "runtime", "business", "modules", "programs"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def floor_of(path):
    for prefix, n in FLOORS:
        if path.startswith(prefix):
            return n
    return None


def folder_of(path):
    parts = path.split("/")
    return "/".join(parts[:2])


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else "."
    headers = {}
    sources = []
    for d, dirs, files in os.walk(top):
        rel = os.path.relpath(d, top)
        dirs[:] = [x for x in dirs if not x.startswith((".", "build")) and x != "tests"]
        if rel == ".":
            continue
        for f in files:
            path = os.path.join(rel, f).replace(os.sep, "/")
            if floor_of(path) is None:
                continue
            if f.endswith(".h"):
                headers.setdefault(f, []).append(path)
            if f.endswith((".h", ".cpp")):
                sources.append(path)
    wrong = []
    for path in sorted(sources):
        here = floor_of(path)
        with open(os.path.join(top, path), encoding="utf-8", errors="replace") as fh:
            for number, line in enumerate(fh, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = os.path.basename(m.group(1))
                candidates = headers.get(name)
                if not candidates:
                    continue   # a header of the build folder or of an outside library
                same = [c for c in candidates if os.path.dirname(c) == os.path.dirname(path)]
                near = [c for c in candidates if folder_of(c) == folder_of(path)]
                target = (same or near or sorted(candidates, key=floor_of))[0]
                there = floor_of(target)
                if there > here:
                    wrong.append(f"{path}:{number}: includes {target} ({NAMES[there]}, above {NAMES[here]})")
    for w in wrong:
        print(w)
    if wrong:
        print(f"{len(wrong)} includes go up a floor", file=sys.stderr)
        return 1
    print(f"check-layers: {len(sources)} files, every include goes down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
