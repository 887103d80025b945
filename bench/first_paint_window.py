#!/usr/bin/python3
"""From the program's start to its first painted screen, and a screen opened right after it.

Without WebDriver, each sample starts the program on a new data folder (so the first screen
is onboarding) and new settings folders, with warm caches, in a private X display, with
`--automation` only so that the page's console reaches standard output, and times from the
spawn until the page writes that its first screen is painted (two animation frames after
that screen's commit). The program is then closed and its folders removed. Started by
`make bench` through the launcher the build writes into build/bench/; needs Xvfb and
WebKitWebDriver as the end-to-end tests do.

Then a screen opened right after the first paint, through WebDriver: a business's page is
loaded anew at the dashboard and moves to the invoice list as soon as the dashboard is
painted, before the list's code has been evaluated; measured in the page from the change of
route until the frame that paints the list's heading, with how long the main area stood
empty on the way. Beside it the same move two seconds after the first paint, once every
screen's code is there.

With `--against OTHER_PROGRAM`, the samples of the two programs alternate, so that both meet
the same load on a busy machine; the build's program is "new", the other "base".
"""
import contextlib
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
from selenium.common.exceptions import WebDriverException  # noqa: E402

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


# In the page just loaded at the dashboard: from the frame that paints it, or `wait` ms after
# that frame, moves to the invoice list and follows every frame until one paints the list's
# heading. A move made in that frame's callbacks reaches the page after the frame is painted,
# before the page begins to evaluate its other screens' code. Null while the reload has not
# yet replaced the page that asked for it.
OPEN_AFTER_FIRST_PAINT = """
const [wait, done] = arguments;
if (window.__beforeReload) { done(null); return; }
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const heading = () => {
  const h1 = document.querySelector('#main-scroll h1');
  return h1 ? h1.innerText.trim() : null;
};
(async () => {
  while (!document.querySelector('aside') || heading() === null) await frame();
  if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
  const start = performance.now();
  location.hash = '#/invoices';
  let emptyFrom = null, empty = 0;
  for (;;) {
    const now = await frame();
    const shown = heading();
    if (shown === null && emptyFrom === null) emptyFrom = now;
    if (shown !== null && emptyFrom !== null) {
      empty += now - emptyFrom;
      emptyFrom = null;
    }
    if (shown === 'Invoices') {
      done({shown: now - start, empty});
      return;
    }
    if (now - start > 30000) {
      done({shown: null, empty});
      return;
    }
  }
})();
"""
LATER_MS = 2000


@contextlib.contextmanager
def window_of(program_path):
    """The harness's session, of `program_path` rather than the build's program."""
    build_program = os.environ["TALLYVANE_PROGRAM"]
    os.environ["TALLYVANE_PROGRAM"] = str(program_path)
    try:
        with harness.program() as app:
            os.environ["TALLYVANE_PROGRAM"] = build_program
            yield app
    finally:
        os.environ["TALLYVANE_PROGRAM"] = build_program


@contextlib.contextmanager
def business_window(program_path):
    """The program under WebDriver with a business and an invoice, at the dashboard."""
    with window_of(program_path) as app:
        harness.page_ready(app)
        business_id = harness.create_business_directly(app, "Bench Books")
        customer = harness.ok(app, "save_customer", {"business_id": business_id, "id": None,
                                                     "input": {"name": "Bench Customer"}})
        harness.ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": customer, "issue_date": "2026-03-02",
            "currency": "USD",
            "lines": [{"name": "Consulting", "quantity": "1", "unit_price": "40.00",
                       "tax_ids": []}]}})
        harness.open_dashboard(app, "Bench Books")
        yield app


def open_after_first_paint(app, wait):
    """Reloads the page at the dashboard and opens the invoice list `wait` ms after the
    new page's first paint."""
    app.driver.execute_script(
        "window.__beforeReload = true; location.hash = '#/'; location.reload()")
    deadline = time.monotonic() + TIMEOUT_S
    failed = None
    while time.monotonic() < deadline:
        try:
            taken = app.driver.execute_async_script(OPEN_AFTER_FIRST_PAINT, wait)
        except WebDriverException as error:  # the old page went away under the script
            failed = error
            continue
        if taken:
            if taken["shown"] is None:
                raise RuntimeError(f"the invoice list never showed: {taken}")
            return taken
    raise RuntimeError(f"the page did not load again within a minute ({failed!r})")


def screen_samples(programs, count):
    samples = {name: {"at once": [], "later": []} for name in programs}
    with contextlib.ExitStack() as stack:
        windows = {name: stack.enter_context(business_window(path))
                   for name, path in programs.items()}
        # The first load of each program fills the caches and is not counted.
        for app in windows.values():
            app.driver.set_script_timeout(TIMEOUT_S)
            open_after_first_paint(app, 0)
        for _ in range(count):
            for name, app in windows.items():
                samples[name]["at once"].append(open_after_first_paint(app, 0))
                samples[name]["later"].append(open_after_first_paint(app, LATER_MS))
    return samples


def report_screen(samples):
    at_once, later = samples["at once"], samples["later"]
    line("invoice list opened at the first paint", [taken["shown"] / 1000 for taken in at_once])
    line("  of which the main area stood empty", [taken["empty"] / 1000 for taken in at_once])
    line(f"invoice list opened {LATER_MS / 1000:.0f} s after the first paint",
         [taken["shown"] / 1000 for taken in later])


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
    screens = screen_samples(programs, options.samples)
    print("a screen opened right after the first paint of a business's page")
    for name, taken in screens.items():
        if len(programs) > 1:
            print(f" {name}: {programs[name]}")
        report_screen(taken)
    return 0


if __name__ == "__main__":
    options = window_options.parser(__doc__, SAMPLES)
    options.add_argument("--against", metavar="OTHER_PROGRAM", type=pathlib.Path,
                         help="alternate the samples with those of another build's program")
    sys.exit(main(options.parse_args()))
