#!/usr/bin/python3
"""End-to-end tests of what only a real window shows: Enter saving a form, the support
button beside a Save, the editor at the smallest window, document numbers and field texts
that stay whole, and the everyday screens read in German, French and Portuguese.

    test_layout.py --list     names every case
    test_layout.py CASE       runs one case; exit status 0 when it passed
"""
import datetime
import sys

from selenium.webdriver.common.keys import Keys

import harness
from harness import (check, check_equal, click_button, create_business_directly, dialog_button,
                     eventually, go, heading, line_field, ok, open_dashboard, page_ready,
                     reload_settings, retype, screenshot, screenshots, stays, wait_dialog,
                     wait_dialog_closed, wait_for_text)

TODAY = datetime.date.today()


def day(offset):
    return (TODAY + datetime.timedelta(days=offset)).isoformat()


def customer(app, business_id, name, company=None, currency=None):
    return ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
        "name": name, "company": company, "currency": currency}})


def invoice(app, business_id, who, currency, price, issued, due, status="sent", kind="invoice"):
    line = {"name": "Wartung und Instandsetzung", "quantity": "3", "unit_price": price,
            "tax_ids": []}
    return ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
        "kind": kind, "customer_id": who, "currency": currency, "status": status,
        "issue_date": issued, "due_date": due, "lines": [line]}})


def payments_of(app, business_id, document_id):
    return ok(app, "get_document", {"business_id": business_id, "id": document_id})["payments"]


def focused_field(app, label):
    """Clicks into the field `label` of the open dialog or screen and gives it."""
    field = harness.labelled(app, label)
    field.click()
    return field


def resize(app, width, height):
    app.driver.set_window_rect(width=width, height=height)
    eventually(lambda: app.driver.execute_script("return [innerWidth, innerHeight]"),
               lambda size: size == [width, height], f"the window at {width} × {height}")


# Every text node that holds `number`, with the number's line boxes: more than one line
# box means the number broke.
BROKEN_NUMBERS = """
const number = arguments[0];
const broken = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  let at = node.data.indexOf(number);
  for (; at >= 0; at = node.data.indexOf(number, at + 1)) {
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + number.length);
    const tops = new Set([...range.getClientRects()].filter((r) => r.width > 0)
      .map((r) => Math.round(r.top)));
    if (tops.size > 1) broken.push(node.parentElement.outerHTML.slice(0, 160));
  }
}
return broken;
"""

# Selects whose chosen text and empty fields whose placeholder do not fit their box.
CUT_FIELDS = """
const context = document.createElement("canvas").getContext("2d");
const cut = [];
for (const field of document.querySelectorAll(
    `${arguments[0]} select, ${arguments[0]} input[placeholder]`)) {
  const text = field.tagName === "SELECT"
    ? (field.selectedOptions[0] || {}).text || "" : (field.value === "" ? field.placeholder : "");
  const box = field.getBoundingClientRect();
  if (text === "" || box.width === 0) continue;
  const style = getComputedStyle(field);
  context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  if (context.measureText(text).width > room + 0.5) cut.push(text);
}
return cut;
"""

# Each Save in view whose corners or middle another element covers.
COVERED_SAVES = """
const covered = [];
for (const save of document.querySelectorAll("button[type=submit]")) {
  const r = save.getBoundingClientRect();
  if (r.width === 0 || r.bottom <= 0 || r.top >= innerHeight) continue;
  const points = [[r.left + 3, r.top + 3], [r.right - 3, r.top + 3], [r.left + 3, r.bottom - 3],
                  [r.right - 3, r.bottom - 3], [(r.left + r.right) / 2, (r.top + r.bottom) / 2]];
  for (const [x, y] of points) {
    if (y < 0 || y >= innerHeight) continue;
    const at = document.elementFromPoint(x, y);
    if (at && !save.contains(at)) covered.push(`${save.innerText} by ${at.outerHTML.slice(0, 80)}`);
  }
}
return covered;
"""


def check_numbers_whole(app, numbers, where):
    for number in numbers:
        broken = app.driver.execute_script(BROKEN_NUMBERS, number)
        check_equal(broken, [], f"{number} broken across lines on {where}")


def check_fields_whole(app, where):
    """Of the open dialog, or the screen when none is open."""
    scope = "[role=dialog]" if app.driver.execute_script(
        "return !!document.querySelector('[role=dialog]')") else "#main-scroll"
    check_equal(app.driver.execute_script(CUT_FIELDS, scope), [],
                f"texts cut in the fields of {where}")


def enter_saves_a_form_once():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        ada = customer(app, business_id, "Ada Lovelace")
        sent = invoice(app, business_id, ada, "USD", "100", day(-2), day(28))
        open_dashboard(app, "Harbour Books")

        go(app, f"/documents/{sent}")
        click_button(app, "Record payment")
        wait_dialog(app, "Record payment")
        amount = focused_field(app, "Amount (USD)")
        retype(amount, "40")
        amount.send_keys(Keys.ENTER)
        wait_for_text(app, "Payment recorded")
        wait_dialog_closed(app)
        check_equal([p["amount"] for p in payments_of(app, business_id, sent)], [4000],
                    "one payment for one press")

        # An amount of nothing keeps Save disabled, and Enter with it.
        click_button(app, "Record payment")
        wait_dialog(app, "Record payment")
        retype(focused_field(app, "Amount (USD)"), "0")
        focused_field(app, "Reference").send_keys("again", Keys.ENTER)
        stays(lambda: app.driver.execute_script("return !!document.querySelector('[role=dialog]')"),
              bool, "the dialog after Enter with Save disabled")
        check_equal(len(payments_of(app, business_id, sent)), 1, "payments after the refused Enter")
        app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        wait_dialog_closed(app)

        # In a text area Enter starts a new line; in a text field it saves.
        click_button(app, "Record payment")
        wait_dialog(app, "Record payment")
        notes = focused_field(app, "Notes")
        notes.send_keys("Part one", Keys.ENTER, "by transfer")
        stays(lambda: app.driver.execute_script("return !!document.querySelector('[role=dialog]')"),
              bool, "the dialog after Enter in its notes", duration=1)
        focused_field(app, "Reference").send_keys("T-77", Keys.ENTER)
        wait_dialog_closed(app)
        payments = payments_of(app, business_id, sent)
        rest = ok(app, "get_document", {"business_id": business_id, "id": sent})["total"] - 4000
        check_equal([(p["amount"], p["reference"], p["notes"]) for p in payments][-1:],
                    [(rest, "T-77", "Part one\nby transfer")], "the second payment, of the rest")

        # A settings tab saves on Enter too.
        go(app, "/settings?tab=numbering")
        terms = focused_field(app, "Payment terms (days)")
        retype(terms, "21")
        terms.send_keys(Keys.ENTER)
        wait_for_text(app, "Settings saved")
        eventually(lambda: ok(app, "get_business", {"business_id": business_id})["payment_terms_days"],
                   lambda days: days == 21, "the stored payment terms")

        # Enter in the editor saves a draft: it never marks the document sent.
        go(app, f"/documents/new?kind=invoice&customer={ada}")
        eventually(lambda: heading(app), lambda text: text == "New invoice", "the editor")
        line_field(app, 0, "Item").send_keys("Design work")
        price = line_field(app, 0, "Price")
        price.send_keys("150", Keys.ENTER)
        wait_for_text(app, "Invoice saved")
        app.wait_for("return /^#\\/documents\\/\\d+$/.test(location.hash)")
        draft = int(harness.location_hash(app).split("/")[2])
        check_equal(ok(app, "get_document", {"business_id": business_id, "id": draft})["status"],
                    "draft", "the status Enter saved")


SETTINGS_TABS = ["business", "design", "taxes", "numbering", "email", "backups"]


def the_support_button_never_covers_a_save():
    with harness.program() as app:
        page_ready(app)
        create_business_directly(app, "Harbour Books", country="ES")
        open_dashboard(app, "Harbour Books")
        for tab in SETTINGS_TABS:
            go(app, f"/settings?tab={tab}")
            app.wait_for("return document.querySelectorAll('#main-scroll button[type=submit]')"
                         ".length > 0")
            height = app.driver.execute_script(
                "const main = document.getElementById('main-scroll');"
                "return main.scrollHeight - main.clientHeight")
            for top in [*range(0, max(height, 0), 40), max(height, 0)]:
                app.driver.execute_script(
                    "document.getElementById('main-scroll').scrollTop = arguments[0]", top)
                eventually(lambda: app.driver.execute_script(COVERED_SAVES), lambda hits: not hits,
                           f"the Saves of the {tab} tab scrolled to {top}")
        # Where no Save is near, the button is there to be pressed.
        go(app, "/customers")
        eventually(lambda: app.driver.execute_script(
            "const b = document.querySelector('[data-testid=support-chat]');"
            "return b && getComputedStyle(b).opacity === '1'"
            " && b.contains(document.elementFromPoint(innerWidth - 42, innerHeight - 42))"), bool,
            "the support button on a screen without a Save")


def the_editor_keeps_its_amounts_in_the_smallest_window():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Werkstatt Süd", country="DE")
        who = customer(app, business_id, "Brigitte Wagenknecht", "Wagenknecht Maschinenbau GmbH")
        open_dashboard(app, "Werkstatt Süd")
        resize(app, 980, 640)
        go(app, f"/documents/new?kind=invoice&customer={who}")
        eventually(lambda: heading(app), lambda text: text == "New invoice", "the editor")
        line_field(app, 0, "Item").send_keys("Quarterly maintenance of the hydraulic press")
        retype(line_field(app, 0, "Qty"), "12")
        line_field(app, 0, "Price").send_keys("1289,50")
        # The discount column makes the lines their widest.
        app.driver.execute_script(
            "document.querySelector('[data-testid=line-row] button[aria-label=\"Add discount\"]')"
            ".click()")
        line_field(app, 0, "Discount").send_keys("5")

        def geometry():
            return app.driver.execute_script(
                "const row = document.querySelector('[data-testid=line-row]');"
                "const box = row.closest('.overflow-x-auto');"
                "const item = row.querySelector('[aria-label=Item]').getBoundingClientRect();"
                "const cells = row.cells;"
                "const amount = cells[cells.length - 2];"
                "const shown = box.getBoundingClientRect();"
                "const a = amount.getBoundingClientRect();"
                "return {item: item.width, text: amount.innerText.trim(),"
                " inside: a.left >= shown.left - 1 && a.right <= shown.right + 1,"
                " on_top: document.elementFromPoint(a.left + a.width / 2, a.top + 17) !== null"
                "   && amount.contains(document.elementFromPoint(a.left + a.width / 2, a.top + 17)),"
                " scroll: box.scrollWidth - box.clientWidth}")

        seen = eventually(geometry, lambda g: g["text"] != "", "the line's amount")
        check(seen["item"] >= 180, f"the item field is {seen['item']} px wide")
        check(seen["inside"] and seen["on_top"], f"the amount out of view: {seen}")
        screenshots(app, "editor-980")
        if seen["scroll"] > 0:
            app.driver.execute_script(
                "const box = document.querySelector('[data-testid=line-row]')"
                ".closest('.overflow-x-auto'); box.scrollLeft = box.scrollWidth")
            seen = geometry()
            check(seen["inside"] and seen["on_top"], f"the amount scrolled away: {seen}")
            screenshot(app, "editor-980-scrolled-light.png")
        reload_settings(app, ui_language="de")
        eventually(lambda: heading(app), lambda text: text.startswith("Neu"), "the editor in German")
        screenshot(app, "editor-980-de-light.png")

        # The picker's choices give the name whole and the company what is left.
        app.driver.find_element("css selector", "[data-testid=customer-picker]").click()
        shown = eventually(lambda: app.driver.execute_script(
            "const option = document.querySelector('[role=option]');"
            "if (!option) return null;"
            "const [name, company] = option.querySelectorAll('span > span');"
            "return {name: name.innerText, name_cut: name.scrollWidth > name.clientWidth,"
            " name_first: !!company && name.getBoundingClientRect().left"
            "   < company.getBoundingClientRect().left}"), bool, "the picker's choice")
        check_equal(shown, {"name": "Brigitte Wagenknecht", "name_cut": False,
                            "name_first": True}, "the name in the picker")
        screenshot(app, "customer-picker-980-de-light.png")


# What each language's screens are called, as far as the case waits for them.
TITLES = {
    "de": {"invoices": "Rechnungen", "edit": "Rechnung", "dashboard": "Willkommen zurück",
           "payment": "Zahlung erfassen", "expense": "Neue Ausgabe", "expenses": "Ausgaben",
           "statements": "Kontoauszüge"},
    "fr": {"invoices": "Factures", "edit": "Modifier", "dashboard": "Bon retour",
           "payment": "Enregistrer un paiement", "expense": "Nouvelle dépense", "expenses": "Dépenses",
           "statements": "Relevés"},
    "pt": {"invoices": "Faturas", "edit": "Editar", "dashboard": "Bem-vindo de volta",
           "payment": "Registrar pagamento", "expense": "Nova despesa", "expenses": "Despesas",
           "statements": "Extratos"},
}
COUNTRIES = {"de": "DE", "fr": "FR", "pt": "BR"}


def wait_heading(app, start, what):
    eventually(lambda: heading(app), lambda text: text.startswith(start), what)


def read_screens_in(language, dark, small=False):
    """The dashboard, the invoice list, the editor, the view and its payment dialog, the
    statements and the expense dialog in `language`: numbers whole, field texts whole;
    screenshots light, and dark too when `dark`; the same at 980 × 640 when `small`."""
    titles = TITLES[language]
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Werkstatt Süd", country=COUNTRIES[language])
        currency = ok(app, "get_business", {"business_id": business_id})["currency"]
        who = customer(app, business_id, "Brigitte Wagenknecht", "Wagenknecht Maschinenbau GmbH")
        other = customer(app, business_id, "Jean-Baptiste Lefèvre-Delacroix")
        late = invoice(app, business_id, who, currency, "1289.50", day(-45), day(-15))
        ok(app, "add_payment", {"business_id": business_id, "document_id": late, "input": {
            "date": day(-5), "amount": 50000, "method": "bank_transfer", "reference": "SEPA-4471"}})
        invoice(app, business_id, other, currency, "89.50", day(-3), day(27))
        invoice(app, business_id, who, currency, "240", day(-1), day(29), status="draft")
        invoice(app, business_id, other, "USD", "75", day(-1), day(29), kind="quote")
        numbers = sorted({row["number"] for row in ok(app, "list_documents", {
            "business_id": business_id, "filter": {"kind": "invoice"}}) if row["number"]})
        late_number = ok(app, "get_document", {"business_id": business_id, "id": late})["number"]
        reload_settings(app, ui_language=language)
        open_dashboard(app, "Werkstatt Süd")

        def look(name, where):
            check_numbers_whole(app, numbers, where)
            check_fields_whole(app, where)
            if dark:
                screenshots(app, f"{name}-{language}")
            else:
                screenshot(app, f"{name}-{language}-light.png")

        for width, height in ([(1280, 820), (980, 640)] if small else [(1280, 820)]):
            resize(app, width, height)
            size = "" if width == 1280 else f"-{width}"
            go(app, "/")
            wait_heading(app, titles["dashboard"], "the dashboard")
            app.wait_for("return document.querySelectorAll('[data-chart=bar]').length > 0")
            look(f"dashboard{size}", f"the dashboard at {width} px")

            go(app, "/invoices")
            wait_heading(app, titles["invoices"], "the invoice list")
            eventually(lambda: harness.table_rows(app), lambda rows: len(rows) == 3, "the invoices")
            look(f"invoices{size}", f"the invoice list at {width} px")

            go(app, f"/documents/{late}/edit")
            wait_heading(app, titles["edit"], "the editor")
            eventually(lambda: app.driver.execute_script(
                "const row = document.querySelector('[data-testid=line-row]');"
                "return row && row.querySelector('input').value"), bool, "the editor's line")
            look(f"editor{size}", f"the editor at {width} px")

            go(app, f"/documents/{late}")
            eventually(lambda: heading(app), lambda text: late_number in text, "the view")
            check_numbers_whole(app, numbers, f"the document view at {width} px")
            click_button(app, titles["payment"])
            wait_dialog(app, titles["payment"])
            look(f"payment-dialog{size}", f"the payment dialog at {width} px")
            app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
            wait_dialog_closed(app)

        go(app, f"/statements?customer={who}")
        wait_heading(app, titles["statements"], "the statements")
        app.wait_for("return !!document.querySelector('#main-scroll img')", timeout=30)
        check_fields_whole(app, "the statements")
        screenshot(app, f"statements-{language}-light.png")

        go(app, "/expenses")
        wait_heading(app, titles["expenses"], "the expenses")
        check_fields_whole(app, "the expenses")
        click_button(app, titles["expense"])
        wait_dialog(app, titles["expense"])
        check_fields_whole(app, "the expense dialog")
        screenshot(app, f"expense-dialog-{language}-light.png")


def screens_read_in_german():
    read_screens_in("de", dark=True, small=True)


def screens_read_in_french():
    read_screens_in("fr", dark=True)


def screens_read_in_portuguese():
    read_screens_in("pt", dark=False)


def a_year_without_amounts_draws_one_zero():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Werkstatt Süd", country="DE")
        who = customer(app, business_id, "Brigitte Wagenknecht")
        # A quote is a recent document, but no amount of the year's chart.
        invoice(app, business_id, who, "EUR", "75", day(-1), day(29), kind="quote")
        reload_settings(app, ui_language="de")
        open_dashboard(app, "Werkstatt Süd")
        ticks = eventually(lambda: app.driver.execute_script(
            "return [...document.querySelectorAll("
            "'#main-scroll [data-chart=value-tick]')]"
            ".map((tick) => tick.textContent).filter((text) => text.includes('€'))"), bool,
            "the value axis")
        check_equal(ticks, ["0\u00a0€"], "the value axis of a year without amounts")
        screenshot(app, "dashboard-empty-year-de-light.png")


CASES = [
    enter_saves_a_form_once,
    the_support_button_never_covers_a_save,
    the_editor_keeps_its_amounts_in_the_smallest_window,
    screens_read_in_german,
    screens_read_in_french,
    screens_read_in_portuguese,
    a_year_without_amounts_draws_one_zero,
]

if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
