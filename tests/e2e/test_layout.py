#!/usr/bin/python3
"""End-to-end tests of what only a real window shows: Enter saving a form, the support
button beside a Save, the editor and every list's columns at the smallest window, document
numbers and field texts that stay whole, and the everyday screens read in German, French and
Portuguese.

    test_layout.py --list     names every case
    test_layout.py CASE       runs one case; exit status 0 when it passed
"""
import datetime
import json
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


def invoice(app, business_id, who, currency, price, issued, due, status="sent", kind="invoice",
            tax_ids=()):
    line = {"name": "Wartung und Instandsetzung", "quantity": "3", "unit_price": price,
            "tax_ids": list(tax_ids)}
    return ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
        "kind": kind, "customer_id": who, "currency": currency, "status": status,
        "issue_date": issued, "due_date": due, "lines": [line]}})


def maintenance_profile(app, business_id, who, currency, price, start, interval=1,
                        name="Wartungsvertrag Hallen 1–3"):
    """A monthly maintenance contract of one line, its invoices made as sent from `start`."""
    return ok(app, "save_recurring", {"business_id": business_id, "id": None, "input": {
        "customer_id": who, "name": name, "frequency": "monthly", "interval": interval,
        "start_date": start, "due_days": 14, "mark_sent": True, "active": True,
        "template": {"kind": "invoice", "customer_id": who, "issue_date": start,
                     "currency": currency, "lines": [
                         {"name": "Wartung", "quantity": "1", "unit_price": price}]}}})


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

# The fields under `arguments[0]` whose text does not fit their box: a select's chosen option
# (every option, for the selects `arguments[1]` names), a text field's value, else its
# placeholder. A line's item is the user's own words, which its column may cut.
CUT_FIELDS = """
const [scope, everyOption] = arguments;
const context = document.createElement("canvas").getContext("2d");
const textTypes = new Set(["text", "search", "email", "tel", "url"]);
const cut = [];
for (const field of document.querySelectorAll(`${scope} select, ${scope} input`)) {
  let texts;
  if (field.tagName === "SELECT")
    texts = everyOption && field.matches(everyOption)
      ? [...field.options].map((option) => option.text)
      : [(field.selectedOptions[0] || {}).text || ""];
  else if (textTypes.has(field.type))
    texts = [field.closest("[data-testid=line-row]") ? field.placeholder : field.value || field.placeholder];
  else continue;
  const box = field.getBoundingClientRect();
  if (box.width === 0) continue;
  const style = getComputedStyle(field);
  context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  for (const text of texts)
    if (text !== "" && context.measureText(text).width > room + 0.5) cut.push(text);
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


def cut_fields(app, every_option=""):
    """Of the open dialog, else of the screen (all of the page outside the frame)."""
    scope = app.driver.execute_script(
        "return document.querySelector('[role=dialog]') ? '[role=dialog]'"
        " : document.getElementById('main-scroll') ? '#main-scroll' : 'body'")
    return app.driver.execute_script(CUT_FIELDS, scope, every_option)


def check_fields_whole(app, where):
    check_equal(cut_fields(app), [], f"texts cut in the fields of {where}")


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


def scroll_height(app):
    """How far the main area scrolls."""
    return app.driver.execute_script(
        "const main = document.getElementById('main-scroll');"
        "return main.scrollHeight - main.clientHeight")


def scroll_stops(app, height):
    """Scrolls the main area from its top to `height`, 40 px at a time, giving each top it
    stops at."""
    for top in [*range(0, height, 40), height]:
        app.driver.execute_script(
            "document.getElementById('main-scroll').scrollTop = arguments[0]", top)
        yield top


def the_support_button_never_covers_a_save():
    with harness.program() as app:
        page_ready(app)
        create_business_directly(app, "Harbour Books", country="ES")
        open_dashboard(app, "Harbour Books")
        for tab in SETTINGS_TABS:
            go(app, f"/settings?tab={tab}")
            app.wait_for("return document.querySelectorAll('#main-scroll button[type=submit]')"
                         ".length > 0")
            for top in scroll_stops(app, max(scroll_height(app), 0)):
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
           "statements": "Kontoauszüge", "reports": "Berichte", "customers": "Kunden",
           "import": "CSV importieren", "choose": "CSV-Datei wählen", "preview": "Vorschau von",
           "commit": "Kunden importieren"},
    "fr": {"invoices": "Factures", "edit": "Modifier", "dashboard": "Bon retour",
           "payment": "Enregistrer un paiement", "expense": "Nouvelle dépense", "expenses": "Dépenses",
           "statements": "Relevés", "reports": "Rapports", "customers": "Clients",
           "import": "Importer un CSV", "choose": "Choisir un fichier CSV",
           "preview": "Prévisualiser", "commit": "Importer 3 clients"},
    "pt": {"invoices": "Faturas", "edit": "Editar", "dashboard": "Bem-vindo de volta",
           "payment": "Registrar pagamento", "expense": "Nova despesa", "expenses": "Despesas",
           "statements": "Extratos", "reports": "Relatórios", "customers": "Clientes",
           "import": "Importar CSV", "choose": "Escolher arquivo CSV", "preview": "Pré-visualizar",
           "commit": "Importar 3 clientes"},
}
COUNTRIES = {"en": "US", "de": "DE", "fr": "FR", "pt": "BR", "es": "ES"}


def wait_heading(app, start, what):
    eventually(lambda: heading(app), lambda text: text.startswith(start), what)


# A customer file as a spreadsheet on Windows saves it, in Windows-1252, with the apostrophe
# that our own export puts before what a spreadsheet would run.
WINDOWS_CSV = ("Name;E-Mail;Telefon\r\n"
               "Seán O’Brien;sean@example.ie;'+353 1 555 0100\r\n"
               "'-Dash Co;;\r\n"
               "Café €uro SARL;bonjour@euro.fr;'+33 1 23 45 67 89\r\n").encode("cp1252")
IMPORTED = [["Seán O’Brien", "+353 1 555 0100"], ["-Dash Co", None],
            ["Café €uro SARL", "+33 1 23 45 67 89"]]


def offer_windows_csv(sandbox):
    """Puts the file in the sandbox and has the program's open dialog choose it."""
    path = sandbox.root / "kunden.csv"
    path.write_bytes(WINDOWS_CSV)
    sandbox.env["TALLYVANE_TEST_DIALOGS"] = json.dumps([str(path)])


# The texts under `arguments[0]` whose colour stands under 4.5:1 against what is behind them,
# both read as the engine paints them.
LOW_CONTRAST = """
const paint = (colour) => {
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const context = canvas.getContext("2d");
  context.fillStyle = colour;
  context.fillRect(0, 0, 1, 1);
  return [...context.getImageData(0, 0, 1, 1).data];
};
const behind = (element) => {
  for (let at = element; at; at = at.parentElement) {
    const colour = paint(getComputedStyle(at).backgroundColor);
    if (colour[3] > 0) return colour;
  }
  return paint(getComputedStyle(document.body).backgroundColor);
};
const light = (rgb) => rgb.slice(0, 3).map((v) => v / 255)
  .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
  .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
return [...document.querySelectorAll(arguments[0])].map((element) => {
  const [a, b] = [light(paint(getComputedStyle(element).color)), light(behind(element))];
  return [element.innerText.trim(), (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)];
}).filter(([, ratio]) => ratio < 4.5).map(([text, ratio]) => `${text} ${ratio.toFixed(2)}:1`);
"""
BRAND_TEXTS = "#main-scroll a[href='#/invoices'], #main-scroll [data-chart=legend]"

# The upcoming recurring invoices' texts that the support button lies over.
UNDER_SUPPORT = """
const button = document.querySelector("[data-testid=support-chat]");
if (!button || button.getAttribute("aria-hidden") === "true") return [];
const place = button.getBoundingClientRect();
return [...document.querySelectorAll("#main-scroll a[href^='#/recurring/'] span")]
  .filter((span) => {
    const r = span.getBoundingClientRect();
    return r.left < place.right && place.left < r.right && r.top < place.bottom
      && place.top < r.bottom;
  }).map((span) => span.innerText);
"""


def check_brand_contrast(app, where):
    """The brand-coloured links and legend read at 4.5:1, light and dark."""
    check_equal(app.driver.execute_script(LOW_CONTRAST, BRAND_TEXTS), [], f"{where}, light")
    reload_settings(app, appearance="dark")
    app.wait_for("return document.documentElement.classList.contains('dark')")
    check_equal(app.driver.execute_script(LOW_CONTRAST, BRAND_TEXTS), [], f"{where}, dark")
    reload_settings(app, appearance="light")
    app.wait_for("return !document.documentElement.classList.contains('dark')")


def read_screens_in(language, dark, small=False):
    """The dashboard, the tax summary, the design tab, the invoice list, the editor, the view
    and its payment dialog, the statements, the expense dialog and the import of a Windows
    spreadsheet's customer file in `language`: numbers whole, field texts and headers whole,
    the support button off the upcoming invoices and the brand texts legible; screenshots
    light, and dark too when `dark`; the same at 980 × 640 when `small`."""
    titles = TITLES[language]
    with harness.program(prepare=offer_windows_csv) as app:
        page_ready(app)
        business_id = create_business_directly(app, "Werkstatt Süd", country=COUNTRIES[language])
        currency = ok(app, "get_business", {"business_id": business_id})["currency"]
        who = customer(app, business_id, "Brigitte Wagenknecht", "Wagenknecht Maschinenbau GmbH")
        other = customer(app, business_id, "Jean-Baptiste Lefèvre-Delacroix")
        taxes = [str(row["id"]) for row in ok(app, "list_taxes", {"business_id": business_id})][:1]
        late = invoice(app, business_id, who, currency, "1289.50", day(-45), day(-15))
        ok(app, "add_payment", {"business_id": business_id, "document_id": late, "input": {
            "date": day(-5), "amount": 50000, "method": "bank_transfer", "reference": "SEPA-4471"}})
        # Issued today, so that this year's tax summary has its row whatever the date.
        invoice(app, business_id, other, currency, "89.50", day(0), day(27), tax_ids=taxes)
        invoice(app, business_id, who, currency, "240", day(-1), day(29), status="draft")
        invoice(app, business_id, other, "USD", "75", day(-1), day(29), kind="quote")
        numbers = sorted({row["number"] for row in ok(app, "list_documents", {
            "business_id": business_id, "filter": {"kind": "invoice"}})["rows"] if row["number"]})
        late_number = ok(app, "get_document", {"business_id": business_id, "id": late})["number"]
        maintenance_profile(app, business_id, who, currency, "250.00", day(12))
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
            app.wait_for("return !!document.querySelector(\"a[href^='#/recurring/']\")")
            look(f"dashboard{size}", f"the dashboard at {width} px")
            check_equal(app.driver.execute_script(UNDER_SUPPORT), [],
                        f"the upcoming recurring invoices under the support button at {width} px")
            if dark and width == 1280:
                check_brand_contrast(app, "the dashboard's brand texts")

            go(app, "/reports")
            wait_heading(app, titles["reports"], "the reports")
            eventually(lambda: harness.table_rows(app), bool, "the tax summary")
            check_equal(app.driver.execute_script(CUT_HEADERS), [],
                        f"the tax summary's headers at {width} px")
            look(f"tax-summary{size}", f"the tax summary at {width} px")

            go(app, "/settings?tab=design")
            app.wait_for("return document.querySelectorAll('button[aria-pressed]').length >= 8")
            look(f"design{size}", f"the design tab at {width} px")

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
        app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        wait_dialog_closed(app)

        # A Windows spreadsheet's file imports with its letters, and without the apostrophes.
        go(app, "/customers")
        wait_heading(app, titles["customers"], "the customers")
        click_button(app, titles["import"])
        click_button(app, titles["choose"])
        click_button(app, titles["preview"])
        app.wait_for("return !!document.querySelector('[data-testid=import-summary]')")
        names = [row[1] for row in harness.table_rows(app, "[role=dialog]")]
        check_equal(names, [name for name, _ in IMPORTED], "the names in the import preview")
        if dark:
            screenshots(app, f"import-preview-{language}")
        else:
            screenshot(app, f"import-preview-{language}-light.png")
        click_button(app, titles["commit"])
        wait_dialog_closed(app)
        stored = {row["name"]: row["phone"] for row in ok(app, "list_customers", {
            "business_id": business_id, "search": "", "archived": False})}
        check_equal([[name, stored.get(name, "missing")] for name, _ in IMPORTED], IMPORTED,
                    "the imported customers")


def screens_read_in_german():
    read_screens_in("de", dark=True, small=True)


def screens_read_in_french():
    read_screens_in("fr", dark=True, small=True)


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


# The buttons that open the dialogs the sweep reads.
BUTTONS = {
    "de": {"item": "Neuer Artikel", "expense": "Neue Ausgabe", "categories": "Ausgabenkategorien",
           "tax": "Steuersatz hinzufügen", "payment": "Zahlung erfassen", "email": "E-Mail",
           "credit": "Gutschrift verrechnen", "continue": "Weiter"},
    "fr": {"item": "Nouvel article", "expense": "Nouvelle dépense",
           "categories": "Catégories de dépenses", "tax": "Ajouter une taxe",
           "payment": "Enregistrer un paiement", "email": "E-mail", "credit": "Imputer l'avoir",
           "continue": "Continuer"},
    "pt": {"item": "Novo item", "expense": "Nova despesa", "categories": "Categorias de despesas",
           "tax": "Adicionar imposto", "payment": "Registrar pagamento", "email": "E-mail",
           "credit": "Aplicar crédito", "continue": "Continuar"},
    "es": {"item": "Nuevo artículo", "expense": "Nuevo gasto", "categories": "Categorías de gastos",
           "tax": "Añadir impuesto", "payment": "Registrar pago", "email": "Email",
           "credit": "Aplicar crédito", "continue": "Continuar"},
}

# Selects of the program's own words, any of which the user may choose: each option must fit.
# The rest (currencies, countries, customers, categories) are read on their chosen option.
OWN_WORDS = ", ".join(f"select:has(option[value={value}])" for value in (
    "last_quarter", "bank_transfer", "monthly", "inclusive", "per_document", "system", "weekly",
    "narrow", "never", "credit_note", "pt"))

# Every screen with fields, each as (name, route, the button opening its dialog or None), in
# two parts, each read by a program of its own: the documents, lists and their dialogs, and
# the settings, whose part begins with onboarding.
def sweep_screens(part, ids):
    if part == "settings":
        return [*[(f"the {tab} tab", f"/settings?tab={tab}", None)
                  for tab in [*SETTINGS_TABS, "preferences"]],
                ("the tax rate dialog", "/settings?tab=taxes", "tax")]
    return [
        ("the customers", "/customers", None),
        ("the customer form", "/customers?new=1", None),
        ("the items", "/items", None),
        ("the item form", "/items", "item"),
        ("the expenses", "/expenses", None),
        ("the expense dialog", "/expenses", "expense"),
        ("the expense categories", "/expenses", "categories"),
        ("the payments", "/payments", None),
        ("the recurring list", "/recurring", None),
        ("the new recurring profile", "/recurring/new", None),
        ("the recurring profile", f"/recurring/{ids['profile']}", None),
        ("the reports", "/reports", None),
        ("the statements", f"/statements?customer={ids['customer']}", None),
        ("the editor", f"/documents/{ids['invoice']}/edit", None),
        ("the new quote", "/documents/new?kind=quote", None),
        ("the new credit note", "/documents/new?kind=credit_note", None),
        ("the payment dialog", f"/documents/{ids['invoice']}", "payment"),
        ("the e-mail dialog", f"/documents/{ids['invoice']}", "email"),
        ("the credit dialog", f"/documents/{ids['credit']}", "credit"),
    ]


SIZES = [(1280, 820), (980, 640)]

# The widest date of the French business's format: the editor's date fields must hold it.
WIDE_DATE = "2026-09-30"


def settled(app):
    """The screen that a route change just asked for, and its open dialog, drawn and loaded."""
    # The route's render follows the hash change within two frames.
    app.driver.execute_async_script(
        "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done))")
    app.wait_for("const main = document.getElementById('main-scroll');"
                 "const dialog = document.querySelector('[role=dialog]');"
                 "return !!main && !!main.querySelector('h1') && !main.querySelector('[role=status]')"
                 " && (!dialog || !dialog.querySelector('[role=status]'))")


# The open dialog or the screen when it is wider than its box, where a field past the edge is
# cut too; and the window when it scrolls itself, which takes the scrollbar's width from what
# the layout's breakpoints read.
OVERFLOWS = """
const found = [];
const box = document.querySelector("[role=dialog]") || document.getElementById("main-scroll");
if (box && box.scrollWidth > box.clientWidth + 1)
  found.push(`${box.scrollWidth - box.clientWidth} px sideways`);
const page = document.scrollingElement;
if (page.scrollHeight > page.clientHeight + 1 || page.scrollWidth > page.clientWidth + 1)
  found.push("the window scrolls");
return found;
"""


# The column headers of the open dialog or the screen cut with an ellipsis: the program's own
# words, which a narrow column cuts like a value.
CUT_HEADERS = """
const box = document.querySelector("[role=dialog]") || document.getElementById("main-scroll");
if (!box) return [];
return [...box.querySelectorAll("th")]
  .filter((head) => head.innerText.trim() !== "" && head.scrollWidth > head.clientWidth + 1)
  .map((head) => `column ${head.innerText.trim()}`);
"""


def cut_texts(app):
    return (cut_fields(app, OWN_WORDS) + app.driver.execute_script(CUT_HEADERS)
            + app.driver.execute_script(OVERFLOWS))


def cut_in_every_tab(app):
    """What cut_texts finds on each tab of the open dialog, or on the screen."""
    cut = cut_texts(app)
    count = app.driver.execute_script(
        "return document.querySelectorAll('[role=dialog] [role=tab]').length")
    for index in range(1, count):
        tab = f"document.querySelectorAll('[role=dialog] [role=tab]')[{index}]"
        # Tabs choose on the press of the button, as WebDriver's click gives it.
        app.driver.execute_script(
            f"{tab}.dispatchEvent(new MouseEvent('mousedown', {{bubbles: true, button: 0}}))")
        app.wait_for(f"return {tab}.getAttribute('aria-selected') === 'true'")
        cut += cut_texts(app)
    return cut


def shop(app, language):
    """A business of the language's country with a record of each kind the screens show."""
    business_id = create_business_directly(app, "Werkstatt Süd", country=COUNTRIES[language])
    currency = ok(app, "get_business", {"business_id": business_id})["currency"]
    who = customer(app, business_id, "Brigitte Wagenknecht", "Wagenknecht Maschinenbau GmbH")
    ok(app, "save_item", {"business_id": business_id, "id": None, "input": {
        "name": "Wartungspauschale", "description": "Vierteljährlich, inklusive Anfahrt",
        "unit": "Stunde", "unit_price": "89.50", "tax_ids": []}})
    ok(app, "save_expense", {"business_id": business_id, "id": None, "receipt_source": None,
                             "input": {"date": day(-3), "amount": 12990, "tax_amount": 0,
                                       "currency": currency, "vendor": "Bürobedarf Müller"}})
    sent = invoice(app, business_id, who, currency, "1289.50", WIDE_DATE, WIDE_DATE)
    ok(app, "add_payment", {"business_id": business_id, "document_id": sent, "input": {
        "date": WIDE_DATE, "amount": 50000, "method": "bank_transfer", "reference": "SEPA-4471"}})
    credit = invoice(app, business_id, who, currency, "40", day(-2), None, kind="credit_note")
    profile = maintenance_profile(app, business_id, who, currency, "250.00", day(30),
                                  name="Wartungsvertrag")
    return {"customer": who, "invoice": sent, "credit": credit, "profile": profile}


def sweep_fields_in(language, part):
    """The screens and dialogs of `part` with fields, in `language` at 1280 × 820 and at
    980 × 640: no placeholder, value, option or column header of the program's own words is
    cut. Every cut text is reported at once."""
    buttons = BUTTONS[language]
    found = {}
    with harness.program() as app:
        def look(where):
            cut = cut_in_every_tab(app)
            if cut:
                found[where] = cut

        page_ready(app)
        reload_settings(app, ui_language=language)
        if part == "settings":
            wait_for_text(app, buttons["continue"])
            for step in ("welcome", "details"):
                for width, height in SIZES:
                    resize(app, width, height)
                    look(f"the onboarding's {step} step at {width} px")
                if step == "welcome":
                    click_button(app, buttons["continue"])
                    app.wait_for(
                        "return !!document.querySelector('input[placeholder=\"Acme Studio\"]')")
        ids = shop(app, language)
        open_dashboard(app, "Werkstatt Süd")
        for width, height in SIZES:
            resize(app, width, height)
            for name, route, opener in sweep_screens(part, ids):
                go(app, route)
                settled(app)
                if opener:
                    click_button(app, buttons[opener], exact=True)
                    app.wait_for("return !!document.querySelector('[role=dialog]')")
                    settled(app)
                look(f"{name} at {width} px")
                if app.driver.execute_script("return !!document.querySelector('[role=dialog]')"):
                    app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
                    wait_dialog_closed(app)
    check_equal(found, {}, f"texts cut in the fields of the {part} in {language}")


def sweep_case(language, name, part):
    def case():
        sweep_fields_in(language, part)
    case.__name__ = f"fields_whole_in_{name}_{part}"
    return case


# Every table of the open dialog or the screen that is wider than its box, whose column is
# narrower than its header's widest word or lies beyond the box's edge, and every figure,
# status or document number of a row that is cut: each is measured against a copy of its
# cell as wide as its content wants.
NARROW_COLUMNS = r"""
const found = [];
const scope = document.querySelector("[role=dialog]") || document.getElementById("main-scroll");
const inner = (cell) => {
  const style = getComputedStyle(cell);
  return cell.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
};
const needed = (cell) => {
  const copy = document.createElement("div");
  copy.className = cell.className;
  copy.innerHTML = cell.innerHTML;
  copy.style.cssText = "position:absolute;left:0;top:0;visibility:hidden;width:min-content;"
    + "padding:0;border:0";
  cell.append(copy);
  const width = copy.getBoundingClientRect().width;
  copy.remove();
  return width;
};
// An amount or a count, a date, or a document number.
const FIGURES = [
  /^[-\u2212]?(\p{Sc}|[A-Z]{1,3}\$?)?\s?\d[\d.,'\u00a0\u202f ]*(\s?(\p{Sc}|[A-Z]{3}))?$/u,
  /^\d{1,4}[./-]\d{1,2}[./-]\d{1,4}(, \d{1,2}:\d{2}( [AP]M)?)?$/,
  /^(\p{L}{3,10}\.? \d{1,2}, \d{4}|\d{1,2}\.? (de )?\p{L}{3,10}\.? (de )?\d{4})(, \d{1,2}:\d{2}( [AP]M)?)?$/u,
  /^[A-Z]{2,5}-\d{3,}$/,
];
const figure = (text) => FIGURES.some((pattern) => pattern.test(text));
scope.querySelectorAll("table").forEach((table, index) => {
  const box = table.parentElement.getBoundingClientRect();
  const where = table.closest("[data-testid]")?.dataset.testid ?? `table ${index + 1}`;
  const wide = table.getBoundingClientRect().width;
  if (wide > box.width + 1)
    found.push(`${where}: ${Math.round(wide)} px wide in ${Math.round(box.width)} px`);
  for (const head of table.querySelectorAll("thead th")) {
    const label = head.innerText.trim().replace(/\s+/g, " ");
    if (label === "") continue;
    const place = head.getBoundingClientRect();
    if (place.left < box.left - 1 || place.right > box.right + 1)
      found.push(`${where}: ${label} beyond the edge`);
    const [has, wants] = [inner(head), needed(head)];
    if (has + 0.5 < wants)
      found.push(`${where}: ${label} ${Math.round(has)} px for ${Math.round(wants)} px`);
  }
  // A cell, or a line of it cut on its own (a number above the kind of document).
  for (const shown of table.querySelectorAll("tbody td, tbody td .truncate")) {
    const text = shown.innerText.trim().replace(/\s+/g, " ");
    // A badge that is cut on purpose (a failure's text) shows itself whole on hover.
    if (!figure(text) && !shown.matches("td:has([data-color]):not(:has(.truncate))")) continue;
    const place = shown.getBoundingClientRect();
    if (place.width === 0 || place.left < box.left - 1 || place.right > box.right + 1)
      found.push(`${where}: ${text} out of view`);
    const [has, wants] = [inner(shown), needed(shown)];
    if (has + 0.5 < wants)
      found.push(`${where}: ${text} ${Math.round(has)} px for ${Math.round(wants)} px`);
  }
});
return found;
"""

# What the support button, while shown, lies over of what `arguments[0]` selects.
COVERED_BY_SUPPORT = """
const button = document.querySelector("[data-testid=support-chat]");
if (!button || button.getAttribute("aria-hidden") === "true") return [];
const place = button.getBoundingClientRect();
// Of a table cell, the lines of its content; of anything else, its box.
const boxes = (element) => {
  if (element.tagName !== "TD") return [element.getBoundingClientRect()];
  const range = document.createRange();
  range.selectNodeContents(element);
  return [...range.getClientRects()];
};
return [...document.querySelectorAll(arguments[0])].filter((element) =>
  boxes(element).some((r) => r.width > 0 && r.left < place.right && place.left < r.right
    && r.top < place.bottom && place.top < r.bottom)
).map((element) => element.innerText.trim());
"""


def support_clear_when_scrolled(app, screen, selector, picked):
    """The main area of `screen` scrolls, and at every stop the support button lies over
    nothing of what `selector` picks."""
    height = scroll_height(app)
    check(height > 0, f"{screen} scrolls")
    for top in scroll_stops(app, height):
        eventually(lambda: app.driver.execute_script(COVERED_BY_SUPPORT, selector),
                   lambda hit: not hit, f"{picked} under the support button, scrolled to {top}")


# A file as our own customer export writes it, with the two columns the import leaves out.
EXPORTED_CSV = ("name,company,email,phone,billing_city,billing_country,language,"
                "payment_terms_days\r\n"
                "Jean-Baptiste Lefèvre-Delacroix,Lefèvre & Fils,jb@lefevre.fr,,Lyon,FR,fr,30\r\n"
                "Seán O’Brien,O’Brien Consulting Ltd,sean@obrien.ie,,Dublin,IE,en,14\r\n"
                "Bürobedarf Müller,,,,Stuttgart,DE,de,\r\n").encode()

# The import's buttons, in the languages the screens' tests have no titles for.
COLUMN_WORDS = {
    "en": {"import": "Import CSV", "choose": "Choose CSV file", "preview": "Preview"},
    "es": {"import": "Importar CSV", "choose": "Elegir archivo CSV", "preview": "Previsualizar"},
    **TITLES,
}


def offer_exported_csv(sandbox):
    path = sandbox.root / "kunden.csv"
    path.write_bytes(EXPORTED_CSV)
    sandbox.env["TALLYVANE_TEST_DIALOGS"] = json.dumps([str(path)])


def many_lists(app, language):
    """A business of the language's country with a row of every status in each list, long
    names and companies and five-figure amounts, enough invoices that the list scrolls."""
    business_id = create_business_directly(app, "Werkstatt Süd", country=COUNTRIES[language])
    currency = ok(app, "get_business", {"business_id": business_id})["currency"]
    who = ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
        "name": "Brigitte Wagenknecht-Oberhausen", "company": "Wagenknecht Maschinenbau GmbH",
        "email": "brigitte.wagenknecht@wagenknecht-maschinenbau.de", "phone": "+49 30 1234 5678",
        "billing_city": "Mönchengladbach", "currency": currency}})
    other = customer(app, business_id, "Jean-Baptiste Lefèvre-Delacroix", "Lefèvre & Fils SARL")

    def status(document, to):
        ok(app, "set_document_status", {"business_id": business_id, "id": document, "status": to})

    def pay(document, cents):
        ok(app, "add_payment", {"business_id": business_id, "document_id": document, "input": {
            "date": day(-2), "amount": cents, "method": "bank_transfer",
            "reference": "SEPA-2026-004471"}})

    for offset in range(14):
        invoice(app, business_id, other, currency, "412.50", day(-30 - offset), day(-offset))
    partial = invoice(app, business_id, who, currency, "4115.89", day(-20), day(10))
    pay(partial, 500000)
    paid = invoice(app, business_id, who, currency, "989.00", day(-12), day(18))
    pay(paid, 296700)
    status(invoice(app, business_id, who, currency, "1289.50", day(-9), day(21)), "void")
    invoice(app, business_id, who, currency, "33333.33", day(-45), day(-15))
    invoice(app, business_id, who, currency, "240", day(-1), day(29), status="draft")
    for issued, valid, to in ((day(-40), day(-10), None), (day(-5), day(25), "accepted"),
                              (day(-3), day(27), "declined"), (day(-1), day(29), None)):
        quote = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "quote", "customer_id": who, "currency": currency, "status": "sent",
            "issue_date": issued, "valid_until": valid, "lines": [
                {"name": "Hydraulikpresse", "quantity": "3", "unit_price": "4115.89"}]}})
        if to:
            status(quote, to)
    credit = invoice(app, business_id, who, currency, "1040", day(-2), None, kind="credit_note")
    ok(app, "save_item", {"business_id": business_id, "id": None, "input": {
        "name": "Wartungspauschale Hydraulikpresse", "sku": "WP-HYD-2026",
        "description": "Vierteljährlich, inklusive Anfahrt und Verschleißteilen",
        "unit": "Stunde", "unit_price": "12345.67", "tax_ids": [
            str(row["id"]) for row in ok(app, "list_taxes", {"business_id": business_id})][:2]}})
    ok(app, "save_expense", {"business_id": business_id, "id": None, "receipt_source": None,
                             "input": {"date": day(-3), "amount": 1234567, "tax_amount": 197110,
                                       "currency": currency,
                                       "vendor": "Bürobedarf Müller & Söhne GmbH"}})
    profile = maintenance_profile(app, business_id, who, currency, "12345.67", day(12),
                                  interval=2)
    return {"business": business_id, "customer": who, "credit": credit, "profile": profile}


def columns_show_in(language):
    """Every list, the customer's detail, the reports' tables, the e-mail log and the import
    preview at 980 × 640 in `language`: every column at least as wide as its header's widest word and in
    view, no figure, number or status of a row cut, and the support button off the status
    badges as the invoice list scrolls; screenshots light and dark."""
    words = COLUMN_WORDS[language]
    with harness.program(prepare=offer_exported_csv) as app:
        page_ready(app)
        ids = many_lists(app, language)
        reload_settings(app, ui_language=language)
        open_dashboard(app, "Werkstatt Süd")
        resize(app, 980, 640)
        found = {}

        def look(name, rows=1):
            eventually(lambda: harness.table_rows(app, "[role=dialog]" if rows < 0 else
                                                  "#main-scroll"),
                       lambda seen: len(seen) >= abs(rows), f"the rows of {name}")
            narrow = app.driver.execute_script(NARROW_COLUMNS)
            if narrow:
                found[name] = narrow
            screenshots(app, f"columns-{name}-980-{language}")

        for name, route in [("invoices", "/invoices"), ("quotes", "/quotes"),
                            ("credit-notes", "/credit-notes"), ("customers", "/customers"),
                            ("customer", f"/customers/{ids['customer']}"), ("items", "/items"),
                            ("payments", "/payments"), ("expenses", "/expenses"),
                            ("recurring", "/recurring")]:
            go(app, route)
            settled(app)
            look(name)
            if scroll_height(app) > 0:
                support_clear_when_scrolled(app, f"the {name} list", "#main-scroll td:last-child",
                                            f"the last column of the {name} list")

        go(app, "/reports")
        settled(app)
        count = app.driver.execute_script(
            "return document.querySelectorAll('#main-scroll nav button').length")
        for index in range(count):
            button = f"document.querySelectorAll('#main-scroll nav button')[{index}]"
            app.driver.execute_script(f"{button}.click()")
            app.wait_for(f"return {button}.getAttribute('aria-pressed') === 'true'")
            settled(app)
            if harness.table_rows(app):
                look(f"report-{index + 1}")

        # A failed sending is listed in the e-mail settings with the server's refusal.
        ok(app, "save_smtp", {"business_id": ids["business"], "password": None, "config": {
            "host": "127.0.0.1", "port": harness.free_port(), "security": "none",
            "username": "", "from_name": "Werkstatt Süd", "from_email": "buero@werkstatt.de",
            "reply_to": None, "bcc_self": False}})
        status, _ = app.invoke("send_document_email", {
            "business_id": ids["business"], "id": ids["credit"], "args": {
                "to": "brigitte.wagenknecht@wagenknecht-maschinenbau.de",
                "subject": "Gutschrift CN-0001 von Werkstatt Süd", "body": "Anbei."}})
        check_equal(status, "err", "sending to a closed port")
        go(app, "/settings?tab=email")
        settled(app)
        app.wait_for("return !!document.querySelector('[data-testid=email-log] td')")
        app.driver.execute_script(
            "document.querySelector('[data-testid=email-log]').scrollIntoView()")
        look("email-log")

        go(app, "/customers")
        settled(app)
        click_button(app, words["import"])
        click_button(app, words["choose"])
        click_button(app, words["preview"])
        app.wait_for("return !!document.querySelector('[data-testid=import-summary]')")
        look("import-preview", rows=-3)
    check_equal(found, {}, f"columns too narrow at 980 px in {language}")


def totals_stay_clear_and_required_marks_read_in_the_dark():
    """The support button steps aside from a recurring profile's totals wherever they are
    scrolled to at 1280 × 820, and a form's required marks read at 4.5:1 in the dark."""
    with harness.program() as app:
        page_ready(app)
        ids = many_lists(app, "de")
        open_dashboard(app, "Werkstatt Süd")
        go(app, f"/recurring/{ids['profile']}")
        app.wait_for("return !!document.querySelector('[data-testid=totals-panel] *')")
        settled(app)
        support_clear_when_scrolled(app, "the profile", "[data-testid=totals-panel] > *",
                                    "the profile's totals")
        screenshot(app, "profile-totals-light.png")

        go(app, "/customers?new=1")
        wait_dialog(app, "New customer")
        marks = "[role=dialog] label > span[aria-hidden]"
        check(app.driver.execute_script(f"return document.querySelectorAll({marks!r}).length") > 0,
              "the form's required marks")
        check_equal(app.driver.execute_script(LOW_CONTRAST, marks), [], "the marks, light")
        reload_settings(app, appearance="dark")
        app.wait_for("return document.documentElement.classList.contains('dark')")
        check_equal(app.driver.execute_script(LOW_CONTRAST, marks), [], "the marks, dark")
        screenshot(app, "customer-form-dark.png")


def every_column_shows_at_980_in_german():
    columns_show_in("de")


def every_column_shows_at_980_in_french():
    columns_show_in("fr")


def every_column_shows_at_980_in_english():
    columns_show_in("en")


def every_column_shows_at_980_in_spanish():
    columns_show_in("es")


def every_column_shows_at_980_in_portuguese():
    columns_show_in("pt")


SWEEPS = [sweep_case(language, name, part)
          for language, name in [("de", "german"), ("fr", "french"), ("pt", "portuguese"),
                                 ("es", "spanish")]
          for part in ("screens", "settings")]


CASES = [
    enter_saves_a_form_once,
    the_support_button_never_covers_a_save,
    the_editor_keeps_its_amounts_in_the_smallest_window,
    screens_read_in_german,
    screens_read_in_french,
    screens_read_in_portuguese,
    a_year_without_amounts_draws_one_zero,
    every_column_shows_at_980_in_german,
    every_column_shows_at_980_in_french,
    every_column_shows_at_980_in_english,
    every_column_shows_at_980_in_spanish,
    every_column_shows_at_980_in_portuguese,
    totals_stay_clear_and_required_marks_read_in_the_dark,
    *SWEEPS,
]

if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
