#!/usr/bin/python3
"""From the program's start to its first painted screen, without WebDriver.

Each sample starts the program on a new data folder (so the first screen is onboarding)
and new settings folders, with warm caches, in a private X display, with `--automation` only so that the page's console reaches
standard output, and times from the spawn until the page writes that its first screen is
painted (two animation frames after that screen's commit). The program is then closed
and its folders removed. Started by `make bench` through the launcher the build writes
into build/bench/; needs Xvfb as the end-to-end tests do.

With `--against OTHER_PROGRAM`, the samples of the two programs alternate, so that both meet
the same load on a busy machine; the build's program is "new", the other "base".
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
import window_options  # noqa: E402

SAMPLES = 7
TIMEOUT_S = 60
# The page's words, with the milliseconds since its load began.
FIRST_SCREEN_PAINTED = re.compile(rb"tallyvane: first screen painted (\d+) ms")


def processor_seconds(root):
    """The processor time, user and system, that `root` and every process under it have used."""
    parents, used = {}, {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(entry.name)] = int(fields[1])
        used[int(entry.name)] = int(fields[11]) + int(fields[12])
    def under_root(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parents.get(pid, 0)
        return False
    return sum(ticks for pid, ticks in used.items() if under_root(pid)) / os.sysconf("SC_CLK_TCK")


def until_painted(output, started, program):
    """Seconds from `started` until the first screen is painted, of those the page's own
    from the start of its load, and the processor time the program and its web processes
    used until then, reading the program's output as it comes."""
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
                whole = time.monotonic() - started
                return whole, int(said.group(1)) / 1000, processor_seconds(program.pid)
    raise RuntimeError("no first screen within a minute")


def sample(cache, program_path):
    display = harness.Display()
    sandbox = harness.Sandbox(display)
    sandbox.env["XDG_CACHE_HOME"] = str(cache)
    program = None
    # A terminal, not a pipe: the web process writes its console (to standard error) as it
    # comes to a terminal, while to a pipe it may hold it back until it exits.
    output, terminal = pty.openpty()
    try:
        started = time.monotonic()
        program = subprocess.Popen([str(program_path), "--automation"], env=sandbox.env,
                                   stdout=terminal, stderr=terminal)
        os.close(terminal)
        terminal = None
        return until_painted(output, started, program)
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


def report(samples):
    line("process start to first painted screen", [whole for whole, _, _ in samples])
    line("  of which the page, from the start of its load", [page for _, page, _ in samples])
    line("  and before it: window, web process, start-up",
         [whole - page for whole, page, _ in samples])
    # Less bent by other work on a busy machine than the times are.
    line("processor time of the program and its web processes", [used for _, _, used in samples])


def main(options):
    programs = {"new": harness.program_path()}
    if options.against:
        programs["base"] = options.against.resolve()
    # The caches (fontconfig's among them) persist as they do for a user; the first start
    # of each program fills them and is not counted.
    cache = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-bench-cache-"))
    samples = {name: [] for name in programs}
    try:
        for path in programs.values():
            sample(cache, path)
        for _ in range(options.samples):
            for name, path in programs.items():
                samples[name].append(sample(cache, path))
    finally:
        shutil.rmtree(cache, ignore_errors=True)
    print("start of the program on a new data folder (onboarding)")
    for name, taken in samples.items():
        if len(programs) > 1:
            print(f" {name}: {programs[name]}")
        report(taken)
    return 0


if __name__ == "__main__":
    options = window_options.parser(__doc__, SAMPLES)
    options.add_argument("--against", metavar="OTHER_PROGRAM", type=pathlib.Path,
                         help="alternate the samples with those of another build's program")
    sys.exit(main(options.parse_args()))
