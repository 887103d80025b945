#!/usr/bin/python3
"""A screen opened while a backup of the large generated business runs, in the real window.

Each sample starts "Back up now" through the page's bridge, waits until the backup's
snapshot is in the temporary folder (the one step that needs the database), then opens
the customer list and measures, in the page, from the change of route until its rows are
painted. The same screen opened with no backup under way is measured alongside, and the
samples whose rows were painted only once the backup had ended are counted. Started by `make bench` through the launcher the build writes into
build/bench/; needs Xvfb and WebKitWebDriver as the end-to-end tests do.
"""
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import harness  # noqa: E402
import invoice_list_window as lists  # noqa: E402
import window_options  # noqa: E402
from selenium.webdriver.remote.remote_connection import RemoteConnection  # noqa: E402

SAMPLES = 7

START_BACKUP = """
const [folder] = arguments;
window.__backup = {started: performance.now(), ended: null, error: null};
window.__TALLYVANE__.invoke('backup_now', {folder}).then(
  () => { window.__backup.ended = performance.now(); },
  (error) => { window.__backup.ended = performance.now(); window.__backup.error = String(error); });
"""

OPEN_CUSTOMERS = lists.WAIT_FOR_ROWS + """
const done = arguments[arguments.length - 1];
const start = performance.now();
const result = painted(null, start);
location.hash = '#/customers';
result.then((times) => done({...times,
  backup_running: !!window.__backup && window.__backup.ended === null}));
"""


def spread(values):
    return f"median {statistics.median(values):6.0f} ms, range {min(values):.0f}-{max(values):.0f} ms"


def wait_for_snapshot(tmp_dir, backups, timeout=120):
    """Until the backup's snapshot file is there: the backup holds the database until then.
    An archive in the folder means the snapshot has been taken too: on a small business it
    can come and go between two looks."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(p.name.startswith("tallyvane-snapshot-") for p in tmp_dir.iterdir()):
            return True
        if any(backups.iterdir()):
            return True
        time.sleep(0.005)
    return False


def main(samples):
    RemoteConnection.set_timeout(300)
    source = lists.large_business()
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-bench-"))
    data_dir = work / "data"
    data_dir.mkdir()
    backups = work / "backups"
    backups.mkdir()
    tmp_dir = work / "tmp"
    tmp_dir.mkdir()
    shutil.copyfile(source, data_dir / "tallyvane.db")
    during, quiet, missed, backup_times = [], [], 0, []
    try:
        env = {"TALLYVANE_DATA_DIR": str(data_dir), "TMPDIR": str(tmp_dir)}
        with harness.program(env) as app:
            app.driver.set_script_timeout(180)
            harness.page_ready(app)
            app.wait_for("return !!document.querySelector('aside')", timeout=60)
            for sample in range(samples):
                harness.reload_page(app)
                quiet.append(app.driver.execute_async_script(OPEN_CUSTOMERS)["painted"])
                harness.reload_page(app)
                app.driver.execute_script(START_BACKUP, str(backups))
                harness.check(wait_for_snapshot(tmp_dir, backups), "the backup took no snapshot")
                shown = app.driver.execute_async_script(OPEN_CUSTOMERS)
                app.wait_for("return window.__backup.ended !== null", timeout=300)
                backup = app.driver.execute_script("return window.__backup")
                harness.check(backup["error"] is None, f"the backup failed: {backup['error']}")
                backup_times.append(backup["ended"] - backup["started"])
                print(f"sample {sample + 1}: customers painted in {shown['painted']:.0f} ms "
                      f"during a backup of {backup_times[-1]:.0f} ms "
                      f"(still running: {shown['backup_running']}), "
                      f"{quiet[-1]:.0f} ms without", file=sys.stderr, flush=True)
                during.append(shown["painted"])
                if not shown["backup_running"]:
                    missed += 1
                for archive in backups.iterdir():
                    archive.unlink()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("customer list of the large business opened while a backup runs")
    print(f"  backup by hand:                  {spread(backup_times)}")
    print(f"  first paint, no backup:          {spread(quiet)}")
    print(f"  first paint, opened during it:   {spread(during)}")
    if missed:
        print(f"  {missed} of {samples} of these painted only once the backup had ended")
    return 0


if __name__ == "__main__":
    sys.exit(main(window_options.parser(__doc__, SAMPLES).parse_args().samples))
