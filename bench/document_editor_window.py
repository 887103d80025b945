#!/usr/bin/python3
"""The document editor with 200 lines in the real window.

Measures, in the page itself: a keystroke in one line until it is painted, and a
live-totals reply until the totals panel and the Amount column that show it are
painted. Started by `make bench` through the launcher the build writes into
build/bench/; needs Xvfb and WebKitWebDriver as the end-to-end tests do.
"""
import pathlib
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))

import harness  # noqa: E402
import window_options  # noqa: E402

LINES = 200
SAMPLES = 7

# Types into a line's field as React hears it. Times, from the keystroke: the page's
# handling (React's render and commit) and the start of the frame that paints it; from
# the totals reply the keystroke causes, as the editor marks it: the totals panel and the
# line's Amount cell both changed in the document, and the start of the frame that paints
# them (a rendering frame's callbacks run just before its paint).
EDIT = """
const [row, label, text, done] = arguments;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const line = document.querySelectorAll('[data-testid=line-row]')[row];
const field = line.querySelector(`[aria-label="${label}"]`);
const panel = document.querySelector('[data-testid=totals-panel]');
const amount = line.querySelector('td:nth-last-child(2)');
const before = [panel.textContent, amount.textContent];
let changed = [null, null];
const observer = new MutationObserver(() => {
  const now = performance.now();
  if (changed[0] === null && panel.textContent !== before[0]) changed[0] = now;
  if (changed[1] === null && amount.textContent !== before[1]) changed[1] = now;
});
for (const target of [panel, amount])
  observer.observe(target, {subtree: true, childList: true, characterData: true});
performance.clearMarks('live-totals-reply');
const start = performance.now();
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, text);
field.dispatchEvent(new Event('input', {bubbles: true}));
const handled = performance.now() - start;
(async () => {
  const keyFrame = (await frame()) - start;
  const replies = () => performance.getEntriesByName('live-totals-reply');
  while (replies().length === 0 || changed.includes(null)) await frame();
  observer.disconnect();
  const replyAt = replies()[0].startTime;
  const inDocument = Math.max(...changed) - replyAt;
  const replyFrame = (await frame()) - replyAt;
  done({handled, keyFrame, inDocument, replyFrame});
})();
"""


# The length of frames while nothing changes, to read the figures above against.
IDLE = """
const [count, done] = arguments;
const lengths = [];
let last = null;
const tick = (now) => {
  if (last !== null) lengths.push(now - last);
  last = now;
  if (lengths.length >= count) done(lengths);
  else requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
"""


def median(values):
    return statistics.median(values)


def line(what, values, unit="ms"):
    shown = ", ".join(f"{value:.1f}" for value in values)
    print(f"  {what:<52} median {median(values):7.1f} {unit}   ({shown})")


def main(samples):
    results = {"handled": [], "keyFrame": [], "inDocument": [], "replyFrame": []}
    with harness.program() as app:
        app.driver.set_script_timeout(60)
        harness.page_ready(app)
        business_id = harness.create_business_directly(app, "Bench Books")
        customer = harness.ok(app, "save_customer", {"business_id": business_id, "id": None,
                                                     "input": {"name": "Bench Customer"}})
        taxes = harness.ok(app, "list_taxes", {"business_id": business_id,
                                               "include_archived": False})
        lines = [{"name": f"Line {index}", "quantity": str(1 + index % 5),
                  "unit_price": f"{10 + index}.50", "tax_ids": [str(taxes[0]["id"])]}
                 for index in range(LINES)]
        document = harness.ok(app, "save_document", {"business_id": business_id, "id": None,
                                                     "input": {"kind": "invoice",
                                                               "customer_id": customer,
                                                               "issue_date": "2026-03-02",
                                                               "currency": "USD",
                                                               "lines": lines}})
        harness.open_dashboard(app, "Bench Books")
        harness.go(app, f"/documents/{document}/edit")
        app.wait_for(f"return document.querySelectorAll('[data-testid=line-row]').length === {LINES}"
                     " && !!document.querySelector('[data-testid=totals-panel]')", timeout=60)
        idle = app.driver.execute_async_script(IDLE, 60)
        for sample in range(samples):
            # A price in the middle of the document: its amount and every total change.
            row = LINES // 2
            figures = app.driver.execute_async_script(EDIT, row, "Price", f"{20 + sample}.25")
            for key in results:
                results[key].append(figures[key])

    print(f"document editor with {LINES} lines, a price typed into line {LINES // 2 + 1}:")
    print(f"  idle frames: median {median(idle):.1f} ms, longest {max(idle):.1f} ms")
    line("keystroke handled (render and commit)", results["handled"])
    line("keystroke to the frame that paints it", results["keyFrame"])
    line("totals reply to panel and Amount cell changed", results["inDocument"])
    line("totals reply to the frame that paints it", results["replyFrame"])
    return 0


if __name__ == "__main__":
    sys.exit(main(window_options.parser(__doc__, SAMPLES).parse_args().samples))
