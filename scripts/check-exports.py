#!/usr/bin/env python3
"""Fails when one of the project's own C++ symbols is exported by two shared libraries of a build.

The module libraries are loaded by name into one process, where a second definition of a name
shadows the first (a function, a vtable, a metaobject); so each of our symbols is exported by one
library only. Symbols of the standard library, Qt and the other outside libraries (their template
instances with our types included) are left out, as are the test fixtures' libraries.

usage: check-exports.py <build/bin>
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

# Outside code: a symbol whose name starts with one of these belongs to a library, not to us.
OUTSIDE = re.compile(
    r"^(std::|__gnu_cxx::|__cxxabiv1::|__gnu_debug::|testing::|pugi::|mu::|httplib::|benchmark::|"
    r"Q[A-Z]\w*|q[A-Z]\w*|qt_\w+|Qt\w*::|QtPrivate|QtMetaTypePrivate|QtSharedPointer|QtGlobalStatic|"
    r"operator |operator[^\w]|__\w+|_GLOBAL__|"
    # a function template instance of an outside library, shown with its return type
    r"(decltype\(auto\)|[\w:<>]+(\s+(long|int|const|unsigned))*[\s*&]*)\s+(std::|__gnu_cxx::|Qt\w*::|q[A-Z]|Q[A-Z]))")
PREFIXES = ("vtable for ", "typeinfo for ", "typeinfo name for ", "guard variable for ", "VTT for ",
            "non-virtual thunk to ", "virtual thunk to ", "construction vtable for ",
            "transaction clone for ", "TLS init function for ", "TLS wrapper function for ")
SKIP_LIBS = re.compile(r"^libwexo_(bind_|testmodule)|^wexo_testmodule")


def exported(lib):
    out = subprocess.run(["nm", "-D", "--defined-only", lib], capture_output=True, text=True, check=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2].startswith("_Z"):
            names.append(parts[2])
    return names


def demangle(names):
    if not names:
        return []
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return out.splitlines()


def ours(demangled):
    name = demangled
    for p in PREFIXES:
        if name.startswith(p):
            name = name[len(p):]
    if " for " in name.split("(")[0]:
        return False
    return not OUTSIDE.match(name)


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else "build/bin"
    libs = []
    for d, _, files in os.walk(top):
        libs += [os.path.join(d, f) for f in files if f.endswith(".so") and not SKIP_LIBS.match(f)]
    owners = defaultdict(set)
    for lib in sorted(libs):
        mangled = exported(lib)
        for m, dm in zip(mangled, demangle(mangled)):
            if ours(dm):
                owners[dm].add(os.path.basename(lib))
    twice = {s: libs for s, libs in owners.items() if len(libs) > 1}
    for s in sorted(twice):
        print(f"{s}\n    exported by {', '.join(sorted(twice[s]))}")
    if twice:
        print(f"{len(twice)} of the project's own symbols are exported by more than one library", file=sys.stderr)
        return 1
    print(f"check-exports: {len(owners)} symbols of our own, each exported by one library")
    return 0


if __name__ == "__main__":
    sys.exit(main())
