#!/usr/bin/python3
"""The detail of the large generated business's biggest customer in the real window.

The customer with the most documents (1,015 documents and 621 payments on the generated
business): measured in the page itself, from the change of route until its documents
are painted (a fresh page each time, nothing cached), the elements the page then holds,
and the frames while the main area scrolls to the end of both tables. Started by
`make bench` through the launcher the build writes into build/bench/; needs Xvfb and
WebKitWebDriver as the end-to-end tests do.
"""
import pathlib
import shutil
import sqlite3
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

import harness  # noqa: E402
import window_options  # noqa: E402
import invoice_list_window as lists  # noqa: E402
from selenium.webdriver.remote.remote_connection import RemoteConnection  # noqa: E402

SAMPLES = 5
SCROLL_FRAMES = 300

FIRST_PAINT = lists.WAIT_FOR_ROWS + """
const [id, done] = arguments;
const start = performance.now();
const result = painted(null, start);
location.hash = '#/customers/' + id;
result.then((times) => done({...times, elements: document.getElementsByTagName('*').length}));
"""


def biggest_customer(path):
    with sqlite3.connect(f"file:{path}?mode=ro", uri=True) as db:
        return db.execute(
            "SELECT customer_id, COUNT(*) FROM documents WHERE business_id = 1 "
            "GROUP BY customer_id ORDER BY COUNT(*) DESC, customer_id LIMIT 1").fetchone()


def percentile(values, share):
    return sorted(values)[min(len(values) - 1, int(len(values) * share))]


def main(samples):
    RemoteConnection.set_timeout(300)
    source = lists.large_business()
    customer, documents = biggest_customer(source)
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-bench-"))
    data_dir = work / "data"
    data_dir.mkdir()
    shutil.copyfile(source, data_dir / "tallyvane.db")
    first, elements, scrolls = [], [], []
    try:
        with harness.program({"TALLYVANE_DATA_DIR": str(data_dir)}) as app:
            app.driver.set_script_timeout(180)
            harness.page_ready(app)
            app.wait_for("return !!document.querySelector('aside')", timeout=60)
            for sample in range(samples):
                harness.reload_page(app)
                shown = app.driver.execute_async_script(FIRST_PAINT, customer)
                print(f"sample {sample + 1}: first paint {shown}", file=sys.stderr, flush=True)
                first.append(shown["painted"])
                elements.append(shown["elements"])
                scroll = app.driver.execute_async_script(lists.SCROLL, SCROLL_FRAMES, 60)
                scrolls.extend(scroll["lengths"])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    slow = [length for length in scrolls if length > 16.7]
    print(f"detail of the biggest customer ({documents} documents)")
    lists.line("first paint: documents painted", first)
    print(f"  elements in the page after it: {max(elements)}")
    print(f"  scrolling {len(scrolls)} frames: {len(slow)} over 16.7 ms, "
          f"median {lists.median(scrolls):.1f} ms, p95 {percentile(scrolls, 0.95):.1f} ms, "
          f"longest {max(scrolls):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(window_options.parser(__doc__, SAMPLES).parse_args().samples))
