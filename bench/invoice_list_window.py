#!/usr/bin/python3
"""The invoice list of the large generated business in the real window.

Measures, in the page itself: the reply of the list's command through the bridge and
its steps, the first paint of the list (5,000 rows, every one a row of one table), a
search keystroke until the new table is painted, and the frames longer than 16.7 ms
while the list scrolls. Started by `make bench` through the
launcher the build writes into build/bench/; needs Xvfb and WebKitWebDriver as the
end-to-end tests do.
"""
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))

import harness  # noqa: E402
import window_options  # noqa: E402
from selenium.webdriver.remote.remote_connection import RemoteConnection  # noqa: E402

SAMPLES = 3
# A smoke run scrolls a little only: each frame may take 50 ms on a busy machine.
SCROLL_FRAMES = 30 if window_options.smoke_run() else 600

# Both scripts resolve with milliseconds from their start: `committed` when React has put
# the new rows into the document (a mutation observer's callback runs right after the
# commit, before any layout), `painted` two animation frames later (the first runs
# before the layout and paint that show them, the second after). The reply of the
# command itself is measured apart, through the bridge.
WAIT_FOR_ROWS = """
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const table = () => document.querySelector('#main-scroll tbody');
const rows = () => document.querySelectorAll('#main-scroll tbody tr').length;
// Resolves at the first commit that put rows other than those of `before` on view: a
// filter not asked before replaces the loading block by a new table, one already in the
// cache redraws the rows of the same table.
const committedRows = (before, start) => new Promise((resolve) => {
  const observer = new MutationObserver((records) => {
    const body = table();
    if (!body || body.rows.length === 0) return;
    if (body !== before || records.some((record) => body.contains(record.target))) {
      observer.disconnect();
      resolve(performance.now() - start);
    }
  });
  // The whole page: a change of route may draw the main area anew.
  observer.observe(document.body, {childList: true, subtree: true, characterData: true});
});
const painted = async (before, start) => {
  const committed = await committedRows(before, start);
  await frame();
  await frame();
  return {committed, painted: performance.now() - start, rows: rows()};
};
"""

FIRST_PAINT = WAIT_FOR_ROWS + """
const done = arguments[arguments.length - 1];
const start = performance.now();
const result = painted(null, start);
location.hash = '#/invoices';
result.then(done);
"""

# One keystroke into the search box, as React hears it.
KEYSTROKE = WAIT_FOR_ROWS + """
const [text, done] = arguments;
const field = document.querySelector('#main-scroll input[type=search]');
const start = performance.now();
const result = painted(table(), start);
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
field.dispatchEvent(new Event('input', {bubbles: true}));
result.then(done);
"""

# Scrolls the main area by a step each frame and gives every frame's length.
SCROLL = """
const [frames, step, done] = arguments;
const main = document.getElementById('main-scroll');
main.scrollTop = 0;
const lengths = [];
let last = null;
const tick = (now) => {
  if (last !== null) lengths.push(now - last);
  last = now;
  if (lengths.length >= frames || main.scrollTop + main.clientHeight >= main.scrollHeight) {
    done({lengths, height: main.scrollHeight});
    return;
  }
  main.scrollTop += step;
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
"""

# The command alone, through the bridge, with the list's own filter.
COMMAND = """
const [filter, done] = arguments;
const start = performance.now();
window.__TALLYVANE__.invoke('list_documents', {business_id: 1, filter}).then((list) => {
  const reply = performance.now() - start;
  done({reply, rows: list.rows.length, bytes: JSON.stringify(list).length});
});
"""

# The same reply step by step, as the bridge takes it: the back end's answer with the
# number it is kept under (the command, writing its text, compressing it, the hand-over),
# the fetch of the compressed bytes, their inflation and the parse.
REPLY_STEPS = """
const [filter, done] = arguments;
(async () => {
  const steps = {};
  let start = performance.now();
  const lap = (name) => { const now = performance.now(); steps[name] = now - start; start = now; };
  const number = await window.webkit.messageHandlers.tallyvane.postMessage(
    JSON.stringify({cmd: 'list_documents', args: {business_id: 1, filter}}));
  lap('answer');
  const response = await fetch('/reply/' + number);
  const bytes = await response.arrayBuffer();
  lap('fetch');
  const inflated = new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')));
  const text = await inflated.text();
  lap('inflate');
  JSON.parse(text);
  lap('parse');
  done(steps);
})();
"""

LIST_FILTER = {"kind": "invoice", "search": "", "status": None, "from": None, "to": None}


def large_business():
    tool = os.environ["TV_BENCH_DATA_PATH"]
    return pathlib.Path(subprocess.check_output([tool], text=True).strip())


def median(values):
    return statistics.median(values)


def line(what, values, unit="ms"):
    shown = ", ".join(f"{value:.0f}" for value in values)
    print(f"  {what:<44} median {median(values):7.0f} {unit}   ({shown})")


def main(samples):
    # Drawing 5,000 rows can take longer than the end-to-end tests' request timeout.
    RemoteConnection.set_timeout(300)
    source = large_business()
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-bench-"))
    data_dir = work / "data"
    data_dir.mkdir()
    shutil.copyfile(source, data_dir / "tallyvane.db")
    results = {"first": [], "first_dom": [], "key": [], "key_dom": [], "command": []}
    steps = {"answer": [], "fetch": [], "inflate": [], "parse": []}
    try:
        with harness.program({"TALLYVANE_DATA_DIR": str(data_dir)}) as app:
            app.driver.set_script_timeout(180)
            harness.page_ready(app)
            app.wait_for("return !!document.querySelector('aside')", timeout=60)
            for _ in range(samples):
                reply = app.driver.execute_async_script(COMMAND, LIST_FILTER)
                results["command"].append(reply["reply"])
            for _ in range(samples):
                for step, took in app.driver.execute_async_script(REPLY_STEPS, LIST_FILTER).items():
                    steps[step].append(took)
            for sample in range(samples):
                # A fresh page each time: nothing cached, as when the list is first opened.
                harness.reload_page(app)
                first = app.driver.execute_async_script(FIRST_PAINT)
                print(f"sample {sample + 1}: first paint {first}", file=sys.stderr, flush=True)
                results["first"].append(first["painted"])
                results["first_dom"].append(first["committed"])
                key = app.driver.execute_async_script(KEYSTROKE, "1")
                results["key"].append(key["painted"])
                results["key_dom"].append(key["committed"])
                print(f"sample {sample + 1}: keystroke {key}", file=sys.stderr, flush=True)
                if sample == 0:
                    rows, searched = first["rows"], key["rows"]
                    app.driver.execute_async_script(KEYSTROKE, "")
                    try:
                        scroll = app.driver.execute_async_script(SCROLL, SCROLL_FRAMES, 120)
                    except Exception as error:  # the figures above still count
                        print(f"scrolling not measured: {error}", file=sys.stderr, flush=True)
                        scroll = {"lengths": [0.0], "height": 0}
    finally:
        shutil.rmtree(work, ignore_errors=True)

    lengths = scroll["lengths"]
    slow = [length for length in lengths if length > 16.7]
    print(f"invoice list of the large business: {rows} rows ({reply['bytes'] / 1e6:.1f} MB of JSON)")
    line("list_documents through the bridge", results["command"])
    for step, what in (("answer", "the answer's number (command, text, compression)"),
                       ("fetch", "fetching the compressed bytes"),
                       ("inflate", "inflating them"), ("parse", "parsing the JSON")):
        line(f"  of which {what}", steps[step])
    line("first paint: rows in the document", results["first_dom"])
    line("first paint: rows painted", results["first"])
    line(f"keystroke \"1\" ({searched} rows): new rows in the document", results["key_dom"])
    line(f"keystroke \"1\" ({searched} rows): painted", results["key"])
    print(f"  scrolling {len(lengths)} frames over {scroll['height']} px: {len(slow)} over 16.7 ms, "
          f"median {median(lengths):.1f} ms, p95 {sorted(lengths)[int(len(lengths) * 0.95)]:.1f} ms, "
          f"longest {max(lengths):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(window_options.parser(__doc__, SAMPLES).parse_args().samples))
