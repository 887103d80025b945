#!/usr/bin/python3
"""The view of an invoice of 18 pages in the real window.

Measured in the page itself, from the change of route until the frame that paints the
first page and the frame that paints the last of all 18 (an image counts once it is
loaded; a rendering frame's callbacks run just before its paint). Each sample opens
another invoice of the same lines, never opened before, so nothing of it is cached. The
business and its invoices are made in the program's own new data folder. Started by
`make bench` through the launcher the build writes into build/bench/; needs Xvfb and
WebKitWebDriver as the end-to-end tests do. Also shown: when the preview's reply has put
the 18 images into the view, before any of them has loaded.
"""
import pathlib
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))

import harness  # noqa: E402
import window_options  # noqa: E402

PAGES = 18
# Lines of the invoice that fill 18 pages of the default theme.
LINES = 668
SAMPLES = 9

PAINTED = """
const [id, pages, done] = arguments;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const shown = (image) => image.complete && image.naturalWidth > 0;
const pageImages = () => [...document.querySelectorAll('#main-scroll img[alt^="Page "]')];
const start = performance.now();
// When the preview's reply is on the page: its images are in the document, not yet loaded.
let listed = null;
const observer = new MutationObserver(() => {
  if (listed === null && pageImages().length === pages) listed = performance.now() - start;
});
observer.observe(document.body, {subtree: true, childList: true});
location.hash = '#/documents/' + id;
(async () => {
  let first = null;
  for (;;) {
    const now = await frame();
    const images = pageImages();
    if (first === null && images.length > 0 && images[0].alt === 'Page 1' && shown(images[0]))
      first = now - start;
    if (images.length === pages && images.every(shown)) {
      observer.disconnect();
      done({listed, first, all: now - start});
      return;
    }
    if (now - start > 60000) {
      observer.disconnect();
      done({listed, first, all: null, seen: images.length});
      return;
    }
  }
})();
"""


def line(what, values):
    shown = ", ".join(f"{value:.0f}" for value in values)
    spread = f"{min(values):.0f}-{max(values):.0f}"
    print(f"  {what:<40} median {statistics.median(values):6.0f} ms   spread {spread:>9} ms"
          f"   ({shown})")


def main(samples):
    listed, first, every = [], [], []
    with harness.program() as app:
        app.driver.set_script_timeout(90)
        harness.page_ready(app)
        business_id = harness.create_business_directly(app, "Bench Books")
        customer = harness.ok(app, "save_customer", {"business_id": business_id, "id": None,
                                                     "input": {"name": "Bench Customer"}})
        lines = [{"name": f"Consulting, item {index}", "quantity": str(1 + index % 4),
                  "unit_price": f"{40 + index % 60}.00", "tax_ids": []}
                 for index in range(LINES)]
        invoice_input = {"kind": "invoice", "customer_id": customer, "issue_date": "2026-03-02",
                         "currency": "USD", "lines": lines}
        # One invoice a sample, each opened once: nothing of it is cached anywhere.
        invoices = [harness.ok(app, "save_document", {"business_id": business_id, "id": None,
                                                      "input": invoice_input})
                    for _ in range(samples + 1)]
        pages = len(harness.ok(app, "preview_document", {"business_id": business_id,
                                                         "id": invoices[0]}))
        harness.check_equal(pages, PAGES, "the pages of the benchmark's invoice")
        harness.open_dashboard(app, "Bench Books")
        # The first view warms the page's code and fonts and is not counted.
        for sample, invoice in enumerate(invoices):
            harness.go(app, "/")
            harness.page_ready(app)
            figures = app.driver.execute_async_script(PAINTED, invoice, PAGES)
            harness.check(figures["all"] is not None, f"the pages did not all show: {figures}")
            if sample > 0:
                listed.append(figures["listed"])
                first.append(figures["first"])
                every.append(figures["all"])

    print(f"invoice of {PAGES} pages opened in its view, {samples} samples:")
    line("route change to the pages in the view", listed)
    line("route change to page 1 painted", first)
    line(f"route change to all {PAGES} painted", every)
    return 0


if __name__ == "__main__":
    sys.exit(main(window_options.parser(__doc__, SAMPLES).parse_args().samples))
