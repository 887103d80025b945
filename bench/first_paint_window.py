#!/usr/bin/python3
"""From the program's start to its first painted screen, without WebDriver.

Each sample starts the program on a new data folder (so the first screen is onboarding)
and new settings folders, with warm caches, in a private X display, with `--automation` only so that the page's console reaches
standard output, and times from the spawn until the page writes that its first screen is
painted (two animation frames after that screen's commit). The program is then closed
and its folders removed. Started by `make bench` through the launcher the build writes
into build/bench/; needs Xvfb as the end-to-end tests do.
"""
import os
import pathlib
import pty
import re
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))

import harness  # noqa: E402

SAMPLES = 7
TIMEOUT_S = 60
# The page's words, with the milliseconds since its load began.
FIRST_SCREEN_PAINTED = re.compile(rb"tallyvane: first screen painted (\d+) ms")


def until_painted(output, started):
    """Seconds from `started` until the first screen is painted, and of those the page's own
    from the start of its load, reading the program's output as it comes."""
    with selectors.DefaultSelector() as waiting:
        waiting.register(output, selectors.EVENT_READ)
        seen = b""
        while time.monotonic() - started < TIMEOUT_S:
            if not waiting.select(timeout=1):
                continue
            try:
                chunk = os.read(output, 65536)
            except OSError:  # the terminal's other end closed
                chunk = b""
            if not chunk:
                raise RuntimeError("the program ended before its first screen was painted")
            seen = (seen + chunk)[-4096:]
            if said := FIRST_SCREEN_PAINTED.search(seen):
                return time.monotonic() - started, int(said.group(1)) / 1000
    raise RuntimeError("no first screen within a minute")


def sample(cache):
    display = harness.Display()
    sandbox = harness.Sandbox(display)
    sandbox.env["XDG_CACHE_HOME"] = str(cache)
    program = None
    # A terminal, not a pipe: the web process writes its console (to standard error) as it
    # comes to a terminal, while to a pipe it may hold it back until it exits.
    output, terminal = pty.openpty()
    try:
        started = time.monotonic()
        program = subprocess.Popen([str(harness.program_path()), "--automation"], env=sandbox.env,
                                   stdout=terminal, stderr=terminal)
        os.close(terminal)
        terminal = None
        return until_painted(output, started)
    finally:
        if terminal is not None:
            os.close(terminal)
        if program is not None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        os.close(output)
        sandbox.close()
        display.close()


def line(what, seconds):
    shown = ", ".join(f"{value * 1000:.0f}" for value in seconds)
    print(f"  {what:<48} median {statistics.median(seconds) * 1000:7.0f} ms   ({shown})")


def main():
    # The caches (fontconfig's among them) persist as they do for a user; the first start
    # fills them and is not counted.
    cache = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-bench-cache-"))
    try:
        sample(cache)
        samples = [sample(cache) for _ in range(SAMPLES)]
    finally:
        shutil.rmtree(cache, ignore_errors=True)
    print("start of the program on a new data folder (onboarding)")
    line("process start to first painted screen", [whole for whole, _ in samples])
    line("  of which the page, from the start of its load", [page for _, page in samples])
    line("  and before it: window, web process, start-up", [whole - page for whole, page in samples])
    return 0


if __name__ == "__main__":
    sys.exit(main())
