#!/usr/bin/python3
"""The customer list, the customer picker and the CSV import preview in the real window.

On the large generated business (10,000 customers), measured in the page itself from the
action to the second animation frame after the rows are in the document (the frame that
paints them): the customer list's first paint and a search keystroke, the editor's
customer picker opening, and the import preview of a 100,000-row file from the click on
"Preview" until its rows are painted. Then a 1,000,000-row file is previewed and imported
and the web process's peak resident memory is read from /proc. Started by `make bench`
through the launcher the build writes into build/bench/; needs Xvfb and WebKitWebDriver
as the end-to-end tests do.
"""
import csv
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))

import harness  # noqa: E402
import window_options  # noqa: E402
from selenium.webdriver.remote.remote_connection import RemoteConnection  # noqa: E402

SAMPLES = 3
# A smoke run reads files a hundredth of the size: the million rows alone take half a minute.
PREVIEW_ROWS = 1_000 if window_options.smoke_run() else 100_000
LARGE_ROWS = 10_000 if window_options.smoke_run() else 1_000_000

# Resolves with milliseconds from `start` once `ready()` holds after a commit of the page,
# two animation frames later (the first runs before the layout and paint that show the
# change, the second after).
PAINTED = """
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const painted = (ready, start) => new Promise((resolve) => {
  const finish = async () => {
    const committed = performance.now() - start;
    await frame();
    await frame();
    resolve({committed, painted: performance.now() - start});
  };
  if (ready()) { finish(); return; }
  const observer = new MutationObserver(() => {
    if (!ready()) return;
    observer.disconnect();
    finish();
  });
  observer.observe(document.body, {childList: true, subtree: true, characterData: true});
});
const bodyRows = (scope) => document.querySelectorAll(scope + ' tbody tr').length;
const failure = () => document.querySelector('[data-sonner-toast][data-type=error]')?.innerText;
"""

CUSTOMERS_FIRST = PAINTED + """
const done = arguments[arguments.length - 1];
const start = performance.now();
// The dashboard's tables are there before: a customer row is the one with its Edit button.
const result = painted(() => !!document.querySelector('#main-scroll tbody tr button'), start);
location.hash = '#/customers';
result.then((times) => done({...times, rows: bodyRows('#main-scroll')}));
"""

KEYSTROKE = PAINTED + """
const [text, done] = arguments;
const field = document.querySelector('#main-scroll input[type=search]');
// Every column the search reads is shown: the answer is on screen once every row holds it.
const shown = () => [...document.querySelectorAll('#main-scroll tbody tr')];
const start = performance.now();
const result = painted(() => shown().length > 0 && shown().every((row) =>
  row.innerText.toLowerCase().includes(text.toLowerCase())), start);
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
field.dispatchEvent(new Event('input', {bubbles: true}));
result.then((times) => done({...times, rows: bodyRows('#main-scroll')}));
"""

PICKER_OPEN = PAINTED + """
const done = arguments[arguments.length - 1];
const start = performance.now();
const result = painted(() => document.querySelectorAll('[role=option]').length > 0, start);
document.querySelector('[data-testid=customer-picker]').click();
result.then((times) => done({...times, options: document.querySelectorAll('[role=option]').length}));
"""

# The dialog's primary button, pressed once it is there and enabled.
PREVIEW = PAINTED + """
const [label, done] = arguments;
const button = [...document.querySelectorAll('[role=dialog] button')]
  .find((candidate) => candidate.innerText.startsWith(label) && !candidate.disabled);
const start = performance.now();
// A refused preview shows its error instead of rows.
const result = painted(() => bodyRows('[role=dialog]') > 0 || !!failure(), start);
button.click();
result.then((times) => done({...times, rows: bodyRows('[role=dialog]'), error: failure() ?? null}));
"""

# An error toast's text, or null.
FAILURE = "return document.querySelector('[data-sonner-toast][data-type=error]')?.innerText ?? null"


def large_business():
    tool = os.environ["TV_BENCH_DATA_PATH"]
    return pathlib.Path(subprocess.check_output([tool], text=True).strip())


def write_csv(path, count):
    with open(path, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out)
        writer.writerow(["Name", "Company", "Email", "Phone", "City", "Country"])
        for n in range(count):
            writer.writerow([f"Imported Customer {n}", f"Company {n % 5000}",
                             f"person{n}@import.example", f"+1 555 {n:07d}", "Springfield", "US"])


def write_names(path, count):
    """A list of names only: the import reads files of up to 20 MB, and a million customers
    with their other columns are five times that."""
    with open(path, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out)
        writer.writerow(["Name"])
        for n in range(count):
            writer.writerow([f"Customer {n}"])


def web_processes(program_pid):
    """The WebKit web processes started by the program (children of its children too)."""
    found, queue = [], [program_pid]
    while queue:
        pid = queue.pop()
        try:
            children = pathlib.Path(f"/proc/{pid}/task/{pid}/children").read_text().split()
        except OSError:
            continue
        for child in map(int, children):
            queue.append(child)
            try:
                name = pathlib.Path(f"/proc/{child}/comm").read_text().strip()
            except OSError:
                continue
            if "WebProcess" in name or "WebKitWebProces" in name:
                found.append(child)
    return found


def peak_kib(pid):
    for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def program_pid(data_dir):
    marker = f"TALLYVANE_DATA_DIR={data_dir}".encode()
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if (entry / "comm").read_text().strip() != "tallyvane":
                continue
            if marker in (entry / "environ").read_bytes().split(b"\0"):
                return int(entry.name)
        except OSError:
            continue
    return None


def line(what, values, unit="ms"):
    shown = ", ".join(f"{value:.0f}" for value in values)
    print(f"  {what:<52} median {statistics.median(values):7.0f} {unit}   ({shown})")


def shown_or_failed(app, what, condition, timeout):
    """Waits until the expression `condition` holds; an error toast ends the run with its
    text instead of a wait until the timeout."""
    failed = harness.eventually(
        lambda: None if app.driver.execute_script(f"return {condition}")
        else app.driver.execute_script(FAILURE) or False,
        lambda value: value is not False, f"waiting for {what}", timeout)
    if failed is not None:
        sys.exit(f"{what} failed: {' '.join(failed.split())}")


def checked(what, result):
    if result.get("error"):
        sys.exit(f"{what} failed: {' '.join(result['error'].split())}")
    return result


def open_import(app, name):
    app.driver.execute_script("location.hash = '#/customers'")
    harness.click_button(app, "Import CSV")
    harness.wait_dialog(app, "Import customers from CSV")
    harness.dialog_button(app, "Choose CSV file")
    shown_or_failed(app, f"reading {name}",
                    f"document.body.innerText.includes({f'{name} · '!r})", 900)
    app.wait_for("return [...document.querySelectorAll('[role=dialog] button')]"
                 ".some((b) => b.innerText.startsWith('Preview') && !b.disabled)", timeout=240)


def main(samples):
    RemoteConnection.set_timeout(900)
    source = large_business()
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-bench-"))
    data_dir = work / "data"
    data_dir.mkdir()
    shutil.copyfile(source, data_dir / "tallyvane.db")
    small, large = work / "preview.csv", work / "million.csv"
    write_csv(small, PREVIEW_ROWS)
    write_names(large, LARGE_ROWS)
    large_mb = large.stat().st_size / 1e6
    answers = [str(small)] * samples + [str(large)]
    results = {key: [] for key in ("first", "key", "picker", "preview")}
    try:
        with harness.program({"TALLYVANE_DATA_DIR": str(data_dir),
                              "TALLYVANE_TEST_DIALOGS": json.dumps(answers)}) as app:
            app.driver.set_script_timeout(900)
            harness.page_ready(app)
            app.wait_for("return !!document.querySelector('aside')", timeout=240)
            for sample in range(samples):
                harness.reload_page(app)
                first = app.driver.execute_async_script(CUSTOMERS_FIRST)
                results["first"].append(first["painted"])
                key = app.driver.execute_async_script(KEYSTROKE, "7")
                results["key"].append(key["painted"])
                print(f"sample {sample + 1}: customers {first}, keystroke {key}",
                      file=sys.stderr, flush=True)
                app.driver.execute_script("location.hash = '#/documents/new?kind=invoice'")
                app.wait_for("return !!document.querySelector('[data-testid=customer-picker]')",
                             timeout=240)
                picker = app.driver.execute_async_script(PICKER_OPEN)
                results["picker"].append(picker["painted"])
                print(f"sample {sample + 1}: picker {picker}", file=sys.stderr, flush=True)
                app.driver.execute_script(
                    "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
            for sample in range(samples):
                harness.reload_page(app)
                open_import(app, small.name)
                preview = checked("import preview",
                                  app.driver.execute_async_script(PREVIEW, "Preview"))
                results["preview"].append(preview["painted"])
                print(f"sample {sample + 1}: import preview {preview}", file=sys.stderr, flush=True)
            harness.reload_page(app)
            pid = program_pid(data_dir)
            open_import(app, large.name)
            started = time.monotonic()
            million = checked("million-row preview",
                              app.driver.execute_async_script(PREVIEW, "Preview"))
            print(f"million-row preview {million}", file=sys.stderr, flush=True)
            app.driver.execute_script(
                "[...document.querySelectorAll('[role=dialog] button')]"
                ".find((b) => b.innerText.startsWith('Import ') && !b.disabled).click()")
            shown_or_failed(app, "million-row import",
                            "!document.querySelector('[role=dialog]')", 1800)
            imported = time.monotonic() - started
            web = web_processes(pid) if pid else []
            peak = max((peak_kib(child) for child in web), default=0)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("customer screens of the large business (10,000 customers)")
    line("customers list: first paint", results["first"])
    line("customers list: keystroke \"7\" painted", results["key"])
    line("editor: customer picker open, painted", results["picker"])
    line(f"import preview of {PREVIEW_ROWS:,} rows, painted", results["preview"])
    print(f"  import of {LARGE_ROWS:,} names ({large_mb:.1f} MB): preview painted in {million['painted'] / 1000:.1f} s, "
          f"preview and import {imported:.1f} s, web process peak {peak / 1024:.0f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main(window_options.parser(__doc__, SAMPLES).parse_args().samples))
