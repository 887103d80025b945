#!/usr/bin/python3
"""No program of ours defines a function by the name of one that a system library
it loads also defines. The dynamic linker looks a name up in the program first, so
such a definition takes every library's own calls of that name: with GTK's
--export-dynamic, GTK's and WebKit's calls into gdk-pixbuf, ICU and libsecret
would run ours.

    exported_names_test.py PROGRAM... -- SONAME...

The libraries are those each program needs and those it opens itself (SONAME),
with everything they need in turn.
"""
import re
import subprocess
import sys

# The one we mean: Pango's font matching kept on the compiling thread
# (libs/tv-pdf/src/engine/fonts.cpp).
INTENDED = {"g_thread_new"}


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)} failed: {done.stderr}")
    return done.stdout


def dynamic_symbols(paths, types):
    """Each file's defined dynamic names of the given nm types, read by one nm."""
    names = {path: set() for path in paths}
    listing = run("nm", "-A", "-D", "--defined-only", "--format=posix", *sorted(paths))
    for line in listing.splitlines():
        path, _, rest = line.partition(": ")
        fields = rest.split()
        if len(fields) >= 2 and fields[1] in types:
            names[path].add(fields[0].split("@")[0])
    return names


def needed(path):
    return set(re.findall(r"=> (/\S+) \(", run("ldd", path)))


def by_soname(sonames):
    found = {}
    for line in run("ldconfig", "-p").splitlines():
        name, _, path = line.strip().partition(" => ")
        soname = name.split(" ")[0]
        if soname in sonames and "x86-64" in name:
            found.setdefault(soname, path)
    missing = set(sonames) - set(found)
    if missing:
        raise AssertionError(f"not installed: {', '.join(sorted(missing))}")
    return set(found.values())


def main():
    split = sys.argv.index("--")
    programs, sonames = sys.argv[1:split], sys.argv[split + 1 :]
    opened = by_soname(sonames)
    libraries = set(opened)
    for path in opened:
        libraries |= needed(path)
    loaded = {program: libraries | needed(program) for program in programs}
    theirs = dynamic_symbols(set().union(*loaded.values()), "TWiDBRV")
    # Our own C names: the C++ ones that meet a library's are copies of its templates.
    ours = dynamic_symbols(programs, "TWi")
    failures = []
    for program in programs:
        own = {name for name in ours[program] if not name.startswith("_Z")}
        for library in sorted(loaded[program]):
            clash = (own & theirs[library]) - INTENDED
            if clash:
                failures.append(f"{program} defines {library}'s {', '.join(sorted(clash))}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
