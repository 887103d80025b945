#!/usr/bin/python3
"""Runs the font fetch against a registry that cannot give the packages and checks that the
failure shows npm's own reason, without npm's stack trace.

    fetch_fonts_test.py CMAKE FETCH_FONTS_SCRIPT
"""
import contextlib
import os
import pathlib
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tests" / "support"))
from json_server import json_server  # noqa: E402


@contextlib.contextmanager
def refusing_registry():
    """An address with nothing listening: a bound socket that never listens."""
    with socket.socket() as bound:
        bound.bind(("127.0.0.1", 0))
        yield f"http://127.0.0.1:{bound.getsockname()[1]}/"


@contextlib.contextmanager
def empty_registry():
    """A registry that knows no package."""
    with json_server(404, b'{"error":"Not found"}') as url:
        yield url


# (registry, what npm says of it)
CASES = [
    (refusing_registry, "ECONNREFUSED"),
    (empty_registry, "404 Not Found"),
]


def main():
    cmake, script = sys.argv[1:3]
    failures = []
    for registry, reason in CASES:
        with registry() as url, tempfile.TemporaryDirectory(prefix="tallyvane-fonts-") as scratch:
            scratch = pathlib.Path(scratch)
            environment = {
                **os.environ,
                "npm_config_registry": url,
                "npm_config_fetch_retries": "0",
                "npm_config_update_notifier": "false",
                # npm writes its log under its cache: kept in the scratch folder.
                "npm_config_cache": str(scratch / "npm"),
            }
            done = subprocess.run(
                [cmake, f"-DOUT_DIR={scratch / 'out'}", f"-DCACHE_DIR={scratch / 'cache'}",
                 "-P", script], env=environment, capture_output=True, text=True)
            said = done.stdout + done.stderr
            if done.returncode == 0:
                failures.append(f"{registry.__name__}: the fetch did not fail")
            elif "could not fetch the font package @expo-google-fonts/" not in said:
                failures.append(f"{registry.__name__}: no word of the failed package:\n{said}")
            elif reason not in said:
                failures.append(
                    f"{registry.__name__}: npm's reason {reason!r} is not shown:\n{said}")
            elif "    at " in said:
                failures.append(f"{registry.__name__}: npm's stack trace is shown:\n{said}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
