#!/usr/bin/python3
"""End-to-end tests of recurring invoices in the real window.

    test_recurring.py --list     names every case
    test_recurring.py CASE       runs one case; exit status 0 when it passed
"""
import datetime
import sys

import harness
from harness import check, check_equal, ok


def issuing_an_invoice_tells_the_page():
    with harness.program() as app:
        business = ok(app, "create_business", {
            "input": {"name": "Studio", "currency": "EUR", "locale": "en-IE"},
            "apply_preset": False,
        })
        customer = ok(app, "save_customer", {
            "business_id": business, "id": None, "input": {"name": "Ann", "currency": "EUR"}})
        today = datetime.date.today().isoformat()
        received = app.driver.execute_async_script(
            """
            const [business, customer, today, done] = arguments;
            const bridge = window.__TALLYVANE__;
            const seen = [];
            (async () => {
              await bridge.listen("data-changed", (event) => seen.push(event.payload));
              await bridge.invoke("save_recurring", {business_id: business, id: null, input: {
                customer_id: customer, name: "Hosting", frequency: "monthly", interval: 1,
                start_date: today, due_days: 14, mark_sent: true, active: true,
                template: {kind: "invoice", customer_id: customer, issue_date: today,
                           currency: "EUR",
                           lines: [{name: "Hosting", quantity: "1", unit_price: "25.00"}]}}});
              const issued = await bridge.invoke("run_recurring_now");
              const deadline = Date.now() + 10000;
              while (seen.length === 0 && Date.now() < deadline)
                await new Promise((resolve) => setTimeout(resolve, 50));
              const invoices = await bridge.invoke("list_documents",
                {business_id: business, filter: {kind: "invoice"}});
              done({seen, issued, invoices: invoices.rows.length});
            })().catch((error) => done({error: String(error)}));
            """,
            business, customer, today,
        )
        check("error" not in received, f"the page's calls failed: {received}")
        # The scheduler's own first run may have issued it a moment before.
        check(received["issued"] in (0, 1), f"run_recurring_now replied {received['issued']}")
        check_equal(received["invoices"], 1, "invoices issued")
        check_equal(received["seen"], ["recurring"], "data-changed payloads")


def stop_after_saves_only_what_it_shows():
    """"7,5" in Stop after was handed to the page as "" and saved as no limit."""
    today = datetime.date.today().isoformat()
    with harness.program() as app:
        harness.page_ready(app)
        business = harness.create_business_directly(app, "Studio")
        customer = ok(app, "save_customer", {
            "business_id": business, "id": None, "input": {"name": "Ann"}})
        profile = ok(app, "save_recurring", {"business_id": business, "id": None, "input": {
            "customer_id": customer, "name": "Hosting", "frequency": "monthly", "interval": 1,
            "start_date": today, "max_count": 5, "due_days": 14, "active": False,
            "template": {"kind": "invoice", "customer_id": customer, "issue_date": today,
                         "currency": "USD",
                         "lines": [{"name": "Hosting", "quantity": "1", "unit_price": "25"}]}}})
        harness.open_dashboard(app, "Studio")
        harness.go(app, f"/recurring/{profile}")
        field = harness.labelled(app, "Stop after (invoices)")
        harness.eventually(lambda: field.get_attribute("value"), lambda v: v == "5", "the limit")
        harness.retype(field, "7,5")
        harness.wait_for_text(app, "Enter a whole number from 1 to 9999")
        check_equal(field.get_attribute("value"), "7,5", "what the field shows")
        check(app.driver.execute_script(
            "return [...document.querySelectorAll('button')].find((button) =>"
            " button.innerText.trim() === 'Save').disabled"), "Save is disabled")
        harness.screenshots(app, "recurring-stop-after")
        harness.reload_settings(app, ui_language="de")
        harness.wait_for_text(app, "Gib eine ganze Zahl von 1 bis 9999 ein")
        harness.screenshot(app, "recurring-stop-after-de.png")
        harness.reload_settings(app, ui_language="en")
        harness.wait_for_text(app, "Enter a whole number from 1 to 9999")
        check_equal(ok(app, "get_recurring", {"business_id": business, "id": profile})["max_count"],
                    5, "the stored limit while the field does not read")
        harness.retype(field, "7")
        harness.click_button(app, "Save", exact=True)
        harness.wait_for_text(app, "Recurring invoice saved")
        check_equal(ok(app, "get_recurring", {"business_id": business, "id": profile})["max_count"],
                    7, "the stored limit")


CASES = [
    issuing_an_invoice_tells_the_page,
    stop_after_saves_only_what_it_shows,
]


if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
