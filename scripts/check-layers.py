#!/usr/bin/env python3
"""Fails when a folder's code includes a header of a floor above it.

The folders are floors, one top folder each: packages/ (Obrisk) at the bottom; platform/ (the
stand-ins for the host and the outside packages); runtime/, the runtime packages that stand on them
(Zentor, Message, Ismerk);
business/ (with the code dictionaries, business/calvet); modules/; and on top the programs, app/
and tools/. An include only goes down (or stays on its floor). Tests, benchmarks and fuzz
harnesses serve the tests and are not floors.

Also fails when code below a start reads the run in force: the rules, the presenters, the
processes and the business package take the run from their caller, so no file of theirs reads
TRunState::Current() (the few that are starts of their own are listed in RUN_READERS).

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

# Where the run is taken from the caller: these folders and every presenter.
BELOW_START = ["business/", "modules/common/rules/", "modules/income/process/"]
RUN_READ = re.compile(r"TRunState\s*::\s*Current\s*\(")
# The files there that are starts of their own, each with why.
RUN_READERS = {
    # the network check the host's timer runs, with no exchange and so no run of its own
    "business/exchange/f_BusinFunc_NetStatus.cpp",
}


def below_start(path):
    return path.startswith(tuple(BELOW_START)) or "presenter" in os.path.basename(path)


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
    reads = []
    for path in sorted(sources):
        here = floor_of(path)
        checked = below_start(path) and path not in RUN_READERS
        with open(os.path.join(top, path), encoding="utf-8", errors="replace") as fh:
            for number, line in enumerate(fh, 1):
                if checked and RUN_READ.search(line.split("//", 1)[0]):
                    reads.append(f"{path}:{number}: reads TRunState::Current() below a start; take the run from the caller")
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
    for w in wrong + reads:
        print(w)
    if wrong:
        print(f"{len(wrong)} includes go up a floor", file=sys.stderr)
    if reads:
        print(f"{len(reads)} reads of the run in force below a start", file=sys.stderr)
    if wrong or reads:
        return 1
    print(f"check-layers: {len(sources)} files, every include goes down, no read of the run below a start")
    return 0


if __name__ == "__main__":
    sys.exit(main())
