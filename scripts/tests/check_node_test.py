#!/usr/bin/python3
"""Runs scripts/check-node.sh as `make` does, against a stand-in `node` of each version and
each way of asking for a build without the window, and checks whether it lets the build on.

    check_node_test.py SOURCE_DIR
"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

# (node --version, the build may go on): the build tools' range is ^20.19.0 || >=22.12.0.
NODE_VERSIONS = [
    (None, False),
    ("v18.19.0", False),
    ("v20.18.3", False),
    ("v20.19.0", True),
    ("v20.20.2", True),
    ("v21.7.3", False),
    ("v22.0.0", False),
    ("v22.11.0", False),
    ("v22.12.0", True),
    ("v23.0.0", True),
    ("v24.1.0", True),
    ("v100.0.0", True),
    ("garbage", False),
]

# (CMAKE_FLAGS, the cached TV_WITH_UI line or None, a build without the window): run with a
# Node.js too old for the page, so only a build without the window goes on.
UI_FLAGS = [
    ("", None, False),
    ("-DTV_WITH_UI=OFF", None, True),
    ("-D TV_WITH_UI=OFF", None, True),
    ("-DTV_WITH_UI=N", None, True),
    ("-D TV_WITH_UI=n", None, True),
    ("-DTV_WITH_UI:BOOL=no", None, True),
    ("-D TV_WITH_UI:BOOL=False", None, True),
    ("-DTV_WITH_UI=0", None, True),
    ("-DTV_WITH_UI=off", None, True),
    ("-DTV_WITH_UI=IGNORE", None, True),
    ("-DTV_WITH_UI=TV_WITH_UI-NOTFOUND", None, True),
    ("-DTV_WITH_UI=", None, True),
    ("-DTV_WITH_UI=ON", None, False),
    ("-DTV_WITH_UI=1", None, False),
    ("-DTV_WITH_UI=Y", None, False),
    ("-DTV_WITH_UI=NOPE", None, False),
    ("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -D TV_WITH_UI=OFF -DTV_WERROR=ON", None, True),
    ("-DTV_WITH_UI=OFF -D TV_WITH_UI=ON", None, False),
    ("-D TV_WITH_UI=ON -DTV_WITH_UI=N", None, True),
    ("-DTV_WITH_UIX=OFF", None, False),
    ("-D TV_WERROR=OFF", None, False),
    ("-D", None, False),
    ("", "TV_WITH_UI:BOOL=OFF", True),
    ("", "TV_WITH_UI:BOOL=N", True),
    ("", "TV_WITH_UI:BOOL=ON", False),
    ("-D TV_WITH_UI=ON", "TV_WITH_UI:BOOL=OFF", False),
    ("-D TV_WITH_UI=no", "TV_WITH_UI:BOOL=ON", True),
]

# The build tools whose declared range the check holds.
BUILD_TOOLS = ["vite", "rolldown", "@vitejs/plugin-react"]
RANGE = "^20.19.0 || >=22.12.0"


def run_check(script, scratch, version, flags="", cached=None):
    """The check's exit status, with `version` as the only node on PATH (None: no node)."""
    bin_dir = scratch / "bin"
    if not bin_dir.exists():
        # Only what the check calls besides node: the system's node is not on this PATH.
        bin_dir.mkdir()
        for tool in ("grep", "tail"):
            (bin_dir / tool).symlink_to(shutil.which(tool))
    node = bin_dir / "node"
    node.unlink(missing_ok=True)
    if version is not None:
        node.write_text(f"#!/bin/sh\necho {version}\n")
        node.chmod(0o755)
    build_dir = scratch / "build"
    build_dir.mkdir(exist_ok=True)
    cache = build_dir / "CMakeCache.txt"
    cache.unlink(missing_ok=True)
    if cached is not None:
        cache.write_text(f"# a cache\nCMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n{cached}\n")
    environment = {**os.environ, "PATH": str(bin_dir)}
    done = subprocess.run([shutil.which("bash"), script, build_dir, flags], env=environment,
                          capture_output=True, text=True)
    return done.returncode, done.stderr


def main():
    source_dir = pathlib.Path(sys.argv[1]).resolve()
    script = source_dir / "scripts" / "check-node.sh"
    failures = []
    with tempfile.TemporaryDirectory(prefix="tallyvane-check-node-") as scratch:
        scratch = pathlib.Path(scratch)
        for version, goes_on in NODE_VERSIONS:
            status, stderr = run_check(script, scratch, version)
            if status != (0 if goes_on else 1):
                failures.append(f"node {version}: exit {status}, expected "
                                f"{'0' if goes_on else '1'}\n{stderr}")
            elif not goes_on and RANGE not in stderr:
                failures.append(f"node {version}: the refusal does not name {RANGE}: {stderr}")
        for flags, cached, without_window in UI_FLAGS:
            status, stderr = run_check(script, scratch, "v18.19.0", flags, cached)
            if status != (0 if without_window else 1):
                failures.append(f"CMAKE_FLAGS={flags!r} cache={cached!r}: exit {status}, "
                                f"expected {'0 (no window)' if without_window else '1'}\n{stderr}")

    lock = json.loads((source_dir / "apps" / "desktop" / "ui" / "package-lock.json").read_text())
    for tool in BUILD_TOOLS:
        declared = lock["packages"][f"node_modules/{tool}"].get("engines", {}).get("node")
        if declared != RANGE:
            failures.append(f"{tool} now declares Node.js {declared!r}; the check holds {RANGE!r}")

    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
