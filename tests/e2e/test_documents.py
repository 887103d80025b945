#!/usr/bin/python3
"""End-to-end tests of the document editor, the document view and its dialogs in the real window.

    test_documents.py --list     names every case
    test_documents.py CASE       runs one case; exit status 0 when it passed
"""
import datetime
import json
import pathlib
import shutil
import sys
import tempfile

from selenium.webdriver.common.keys import Keys

import harness
from harness import (check, check_equal, click_button, click_menu_item, create_business_directly,
                     dialog_button, eventually, go, heading, labelled, line_field,
                     location_hash, mailed, ok, open_dashboard, open_more_menu, page_ready,
                     reload_settings, retype, screenshot, screenshots, type_into, wait_dialog,
                     wait_dialog_closed, wait_for_text)


def panel_text(app):
    return app.driver.execute_script(
        "const panel = document.querySelector('[data-testid=totals-panel]');"
        "return panel ? panel.innerText.replace(/\\s+/g, ' ').trim() : ''")


def view_facts(app):
    """The label and value of each fact of the view's side column."""
    return app.driver.execute_script(
        "const card = document.querySelector('#main-scroll section');"
        "if (!card) return [];"
        "return [...card.querySelectorAll('div > span:first-child')]"
        ".map((label) => [label.innerText.trim(), label.nextElementSibling.innerText.trim()])")


def badge(app):
    return app.driver.execute_script(
        "const b = document.querySelector('#main-scroll h1 [data-color]'); return b && b.innerText")


def show_side_column(app):
    """Scrolls the view so that its facts, payments and activity are on screen."""
    app.driver.execute_script(
        "const main = document.getElementById('main-scroll'); main.scrollTop = main.scrollHeight")


def usd(minor):
    return f"${minor / 100:,.2f}"


def document_id(app):
    return int(location_hash(app).split("/")[2])


def the_main_road_from_quote_to_paid_invoice():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        ok(app, "save_tax", {"business_id": business_id, "id": None,
                             "input": {"name": "Levy", "rate": "2", "compound": True,
                                       "is_default": False}})
        open_dashboard(app, "Harbour Books")

        go(app, "/documents/new?kind=quote")
        eventually(lambda: heading(app), lambda text: text == "New quote", "the new quote")
        # The customer comes from the picker's own form and is chosen at once.
        app.driver.find_element("css selector", "[data-testid=customer-picker]").click()
        click_button(app, "New customer")
        wait_dialog(app, "New customer")
        type_into(app, "Name", "Ada Lovelace")
        dialog_button(app, "Save")
        wait_dialog_closed(app)
        eventually(lambda: app.driver.execute_script(
            "return document.querySelector('[data-testid=customer-picker]').innerText.trim()"),
            lambda text: text == "Ada Lovelace", "the new customer chosen")

        line_field(app, 0, "Item").send_keys("Design work")
        retype(line_field(app, 0, "Qty"), "3")
        line_field(app, 0, "Price").send_keys("150")
        # The line starts with the business's default rate; the compound levy goes on top.
        line_field(app, 0, "Tax").click()
        levy = eventually(lambda: app.driver.execute_script(
            "return [...document.querySelectorAll('[role=dialog] label, [data-radix-popper-content-wrapper] label')]"
            ".find((label) => label.innerText.includes('Levy')) || null"),
            lambda found: found is not None, "the levy in the tax picker")
        levy.click()
        app.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        click_button(app, "Add line")
        line_field(app, 1, "Item").send_keys("Hosting")
        line_field(app, 1, "Price").send_keys("40")
        click_button(app, "Add discount")
        discount = app.driver.find_element(
            "css selector", "[data-testid=totals-panel] input[aria-label=Discount]")
        discount.send_keys("10")
        shown = eventually(lambda: panel_text(app),
                           lambda text: "Levy (2%)" in text and "−$49.00" in text,
                           "the live totals with both taxes and the discount")
        check(shown.startswith("Subtotal $490.00"), f"the subtotal: {shown!r}")
        screenshots(app, "document-editor")

        click_button(app, "Save & mark as sent")
        wait_for_text(app, "Quote saved")
        app.wait_for("return /^#\\/documents\\/\\d+$/.test(location.hash)")
        quote_id = document_id(app)
        quote = ok(app, "get_document", {"business_id": business_id, "id": quote_id})
        check_equal(quote["status"], "sent", "the quote's stored status")
        check_equal(len(quote["breakdown_json"]), 2, "the quote's taxes")
        # The editor showed the saved document's own figures.
        check(shown.endswith(f"Total {usd(quote['total'])}"), f"{shown!r} against {quote['total']}")
        eventually(lambda: view_facts(app), lambda facts: ["Total", usd(quote["total"])] in facts,
                   "the view's total")

        # The editor's entry was replaced: back leaves the view for the page before it.
        app.driver.execute_script("history.back()")
        app.wait_for("return location.hash === '#/'")
        go(app, f"/documents/{quote_id}")
        eventually(lambda: badge(app), lambda text: text == "Sent", "the quote's badge")

        click_button(app, "Convert to invoice")
        wait_for_text(app, "Invoice created from quote")
        app.wait_for(f"return location.hash !== '#/documents/{quote_id}'")
        invoice_id = document_id(app)
        eventually(lambda: heading(app), lambda text: (text or "").startswith("Invoice"),
                   "the invoice")
        wait_for_text(app, "Created from quote")
        click_button(app, "Record payment")
        wait_dialog(app, "Record payment")
        # The dialog focuses its amount once it has opened.
        eventually(lambda: app.driver.execute_script(
            "const field = document.activeElement;"
            "return field && field.closest('[role=dialog]') && field.tagName === 'INPUT'"
            " ? field.value : null"), lambda value: value == f"{quote['total'] / 100:.2f}",
            "the balance offered in the focused amount")
        screenshots(app, "payment-dialog")
        dialog_button(app, "Save")
        wait_for_text(app, "Payment recorded")
        wait_dialog_closed(app)
        eventually(lambda: badge(app), lambda text: text == "Paid", "the paid invoice")
        eventually(lambda: view_facts(app), lambda facts: ["Balance due", "$0.00"] in facts,
                   "nothing left to pay")
        wait_for_text(app, "Payment recorded")
        show_side_column(app)
        screenshots(app, "document-view")

        # A paid invoice cannot be voided while its payment stands.
        open_more_menu(app)
        click_menu_item(app, "Void")
        wait_dialog(app, "Void")
        dialog_button(app, "Void")
        wait_for_text(app, "Delete the payments on this invoice before voiding it")
        check_equal(ok(app, "get_document", {"business_id": business_id, "id": invoice_id})["status"],
                    "sent", "the invoice after the refused void")

        for language, heading_text in (("de", "Rechnung"), ("fr", "Facture")):
            reload_settings(app, ui_language=language)
            eventually(lambda: heading(app), lambda text, h=heading_text: (text or "").startswith(h),
                       f"the view in {language}")
            show_side_column(app)
            screenshot(app, f"document-view-{language}-light.png")
        reload_settings(app, ui_language="en")


def credit_notes_are_applied_and_drafts_deleted():
    today = datetime.date.today().isoformat()
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        customer = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                             "input": {"name": "Bruno Kraus"}})
        line = {"name": "Audit", "quantity": "1", "unit_price": "500", "tax_ids": []}
        invoice = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": customer, "currency": "USD", "status": "sent",
            "issue_date": today, "lines": [line]}})
        draft = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": customer, "currency": "USD",
            "issue_date": today, "lines": [line]}})
        open_dashboard(app, "Harbour Books")

        go(app, f"/documents/{invoice}")
        eventually(lambda: badge(app), lambda text: text == "Sent", "the sent invoice")
        open_more_menu(app)
        click_menu_item(app, "Create credit note")
        wait_for_text(app, "Credit note created")
        app.wait_for("return /^#\\/documents\\/\\d+\\/edit$/.test(location.hash)")
        eventually(lambda: heading(app), lambda text: (text or "").startswith("Edit credit note"),
                   "the new credit note's editor")
        retype(line_field(app, 0, "Price"), "120")
        eventually(lambda: panel_text(app), lambda text: text.endswith("Total $120.00"),
                   "the credit's total")
        click_button(app, "Save & finalise")
        wait_for_text(app, "Credit note saved")
        app.wait_for("return /^#\\/documents\\/\\d+$/.test(location.hash)")
        eventually(lambda: badge(app), lambda text: text == "Open", "the open credit note")
        wait_for_text(app, "For invoice")

        click_button(app, "Apply credit")
        wait_dialog(app, "Apply credit to an invoice")
        eventually(lambda: app.driver.execute_script(
            "const field = [...document.querySelectorAll('[role=dialog] input')].find("
            "(input) => input.labels[0] && input.labels[0].innerText.startsWith('Amount'));"
            "return field ? field.value : null"), lambda value: value == "120.00",
            "the credit's suggested amount")
        screenshots(app, "credit-dialog")
        dialog_button(app, "Apply credit")
        wait_for_text(app, "Credit applied")
        wait_dialog_closed(app)
        eventually(lambda: badge(app), lambda text: text == "Applied", "the used credit")
        stored = ok(app, "get_document", {"business_id": business_id, "id": invoice})
        check_equal((stored["credited_total"], stored["balance"]), (12000, 38000),
                    "the invoice after the credit")

        go(app, f"/documents/{draft}")
        eventually(lambda: badge(app), lambda text: text == "Draft", "the draft")
        entries = app.driver.execute_script("return history.length")
        open_more_menu(app)
        click_menu_item(app, "Delete")
        wait_dialog(app, "Delete")
        dialog_button(app, "Delete")
        wait_for_text(app, "Deleted")
        app.wait_for("return location.hash === '#/invoices'")
        check_equal(app.driver.execute_script("return history.length"), entries,
                    "history entries after the delete")
        status, text = app.invoke("get_document", {"business_id": business_id, "id": draft})
        check_equal((status, text), ("err", "not found"), "the deleted draft")


def pdf_viewer(root):
    """XDG folders whose default application for PDF files copies the file it is given."""
    printed = root / "printed.pdf"
    program = root / "pdf-viewer"
    program.write_text(f'#!/bin/sh\ncp "$1" {printed}.part && mv {printed}.part {printed}\n')
    program.chmod(0o755)
    apps = root / "data" / "applications"
    apps.mkdir(parents=True)
    (apps / "viewer.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Viewer\n"
        f"Exec={program} %f\nMimeType=application/pdf;\n")
    config = root / "config"
    config.mkdir()
    (config / "mimeapps.list").write_text("[Default Applications]\napplication/pdf=viewer.desktop\n")
    env = {"XDG_DATA_HOME": str(root / "data"), "XDG_CONFIG_HOME": str(config),
           "XDG_DATA_DIRS": f"{root / 'data'}:/usr/local/share:/usr/share"}
    return env, printed


def pages_pdf_and_print_leave_the_window():
    root = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-documents-"))
    saved = root / "chosen.pdf"
    try:
        env, printed = pdf_viewer(root)
        env["TALLYVANE_TEST_DIALOGS"] = json.dumps([str(saved)])
        with harness.program(env) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            customer = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                                 "input": {"name": "Ada Lovelace"}})
            invoice = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
                "kind": "invoice", "customer_id": customer, "currency": "USD", "status": "sent",
                "issue_date": datetime.date.today().isoformat(),
                "lines": [{"name": "Audit", "quantity": "1", "unit_price": "500", "tax_ids": []}]}})
            open_dashboard(app, "Harbour Books")
            go(app, f"/documents/{invoice}")
            app.wait_for("const page = document.querySelector('#main-scroll img[alt=\"Page 1\"]');"
                         "return !!page && page.complete && page.naturalWidth > 0", timeout=60)
            click_button(app, "PDF")
            wait_for_text(app, "PDF saved")
            written = eventually(lambda: saved.read_bytes() if saved.exists() else b"", bool,
                                 "the saved PDF")
            check(written.startswith(b"%PDF"), f"the saved file begins {written[:8]!r}")
            eventually(lambda: app.driver.execute_script(
                "const list = document.querySelector('[data-testid=activity]');"
                "return list ? list.innerText : ''"), lambda text: "PDF saved" in text,
                "the activity of the saved PDF")
            click_button(app, "Print")
            handed = eventually(lambda: printed.read_bytes() if printed.exists() else b"", bool,
                                "the PDF handed to the viewer", timeout=60)
            check(handed.startswith(b"%PDF"), f"the viewer was handed {handed[:8]!r}")
    finally:
        shutil.rmtree(root, ignore_errors=True)

def a_draft_is_emailed_once_mail_is_set_up():
    root = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-documents-"))
    mailbox = root / "mailbox"
    try:
        with (harness.keyring_session() as keyring,
              harness.smtp_server(mailbox, "--user", "books", "--password", "harbour-secret")
              as port, harness.program(keyring) as app):
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            customer = ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
                "name": "Ada Lovelace", "email": "ada@example.com"}})
            draft = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
                "kind": "invoice", "customer_id": customer, "currency": "USD",
                "issue_date": datetime.date.today().isoformat(),
                "lines": [{"name": "Audit", "quantity": "1", "unit_price": "500", "tax_ids": []}]}})
            open_dashboard(app, "Harbour Books")

            # Without a mail server the dialog leads to the settings instead.
            go(app, f"/documents/{draft}")
            eventually(lambda: badge(app), lambda text: text == "Draft", "the draft")
            click_button(app, "Email")
            wait_dialog(app, "Connect your email account first")
            screenshot(app, "email-setup-light.png")
            dialog_button(app, "Set up email")
            wait_dialog_closed(app)
            app.wait_for("return location.hash === '#/settings?tab=email'")

            # The password goes to the keyring; sending reads it back from there.
            saved = ok(app, "save_smtp", {"business_id": business_id, "password": "harbour-secret",
                                          "config": {
                "host": "127.0.0.1", "port": port, "security": "none", "username": "books",
                "from_name": "Harbour Books", "from_email": "books@example.com",
                "reply_to": None, "bcc_self": False}})
            check_equal(saved, {"stored_in_keychain": True}, "the password's place")
            reload_settings(app)
            go(app, f"/documents/{draft}")
            eventually(lambda: badge(app), lambda text: text == "Draft", "the draft again")
            click_button(app, "Email")
            wait_dialog(app, "From books@example.com")
            eventually(lambda: labelled(app, "To").get_attribute("value"),
                       lambda value: value == "ada@example.com", "the drafted recipient")
            screenshots(app, "email-dialog")
            reload_settings(app, ui_language="de")
            wait_dialog(app, "E-Mail senden")
            screenshot(app, "email-dialog-de-light.png")
            reload_settings(app, ui_language="en")
            wait_dialog(app, "Send email")
            dialog_button(app, "Send")
            wait_for_text(app, "Email sent to ada@example.com")
            wait_dialog_closed(app)
            message, envelope = mailed(mailbox)
            check(b"application/pdf" in message, "the message carries no PDF")
            check_equal((envelope["rcpt_tos"], envelope["login"]), (["ada@example.com"], "books"),
                        "the recipients and the login")
            eventually(lambda: badge(app), lambda text: text == "Sent", "the e-mailed draft")
            eventually(lambda: app.driver.execute_script(
                "const list = document.querySelector('[data-testid=activity]');"
                "return list ? list.innerText : ''"),
                lambda text: "Emailed · ada@example.com" in text, "the activity of the e-mail")
    finally:
        shutil.rmtree(root, ignore_errors=True)


# Reads, in the page, what its own scheme answers for each path: the status and the type.
SCHEME_ANSWERS = """
const [paths, done] = arguments;
Promise.all(paths.map((path) => fetch(path).then(
  (response) => [response.status, response.headers.get('Content-Type')],
  (error) => [0, String(error)]))).then(done);
"""


def a_long_document_shows_its_pages_from_the_program():
    """The view of a document of several pages loads each page image from the program's
    own scheme, which serves the pages it drew and nothing else."""
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        customer = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                             "input": {"name": "Ada Lovelace"}})
        lines = [{"name": f"Audit {n}", "quantity": "1", "unit_price": "5", "tax_ids": []}
                 for n in range(90)]
        invoice = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": customer, "currency": "USD",
            "issue_date": datetime.date.today().isoformat(), "lines": lines}})
        open_dashboard(app, "Harbour Books")
        go(app, f"/documents/{invoice}")
        pages = app.wait_for(
            "const pages = [...document.querySelectorAll('#main-scroll img[alt^=\"Page \"]')];"
            "return pages.length > 1 && pages.every((page) => page.complete && page.naturalWidth)"
            " && pages.map((page) => [page.alt, page.getAttribute('src'), page.naturalWidth])",
            timeout=60)
        check_equal([alt for alt, _, _ in pages], [f"Page {n + 1}" for n in range(len(pages))],
                    "the pages in order")
        check(all(src.startswith("/preview/") for _, src, _ in pages),
              f"the pages come from the program's scheme: {[src for _, src, _ in pages]}")
        check_equal({width for _, _, width in pages}, {952}, "the width of every page")

        paths = [src for _, src, _ in pages]
        render = paths[0].split("/")[2]
        refused = [f"/preview/{render}/0", f"/preview/{render}/{len(pages) + 1}",
                   f"/preview/{render}/01", f"/preview/{int(render) + 1000}/1",
                   f"/preview/{render}/1/../../index.html", "/preview/../../etc/passwd",
                   f"/preview/{render}/1.png", "/preview/x/1"]
        answers = app.driver.execute_async_script(SCHEME_ANSWERS, paths + refused)
        check_equal(answers[:len(paths)], [[200, "image/png"]] * len(paths), "the pages served")
        check_equal([status for status, _ in answers[len(paths):]], [404] * len(refused),
                    f"what is not a kept page: {refused}")

        app.driver.execute_script("document.querySelector('#main-scroll').scrollTop = 0")
        screenshots(app, "document-pages")
        reload_settings(app, ui_language="de")
        eventually(lambda: heading(app), lambda text: (text or "").startswith("Rechnung"),
                   "the view in German")
        app.wait_for("const page = document.querySelector('#main-scroll img[alt=\"Page 1\"]');"
                     "return !!page && page.complete && page.naturalWidth > 0", timeout=60)
        screenshot(app, "document-pages-de-light.png")
        reload_settings(app, ui_language="en")


def a_quantity_that_does_not_read_saves_nothing():
    """A quantity typed with its unit is red with its sentence, and neither Save nor Enter
    saves the invoice for 0 until it reads; in German, whose decimal comma the field takes."""
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Hafenbuch", country="DE")
        ada = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                        "input": {"name": "Ada Lovelace"}})
        open_dashboard(app, "Hafenbuch")
        reload_settings(app, ui_language="de")
        go(app, f"/documents/new?kind=invoice&customer={ada}")
        line_field(app, 0, "Artikel").send_keys("Beratung")
        line_field(app, 0, "Preis").send_keys("150")
        quantity = line_field(app, 0, "Menge")
        retype(quantity, "5kg")
        saves = ("return [...document.querySelectorAll('#main-scroll button')]"
                 ".filter((b) => ['Entwurf speichern', 'Speichern & als gesendet markieren']"
                 ".includes(b.innerText.trim())).map((b) => b.disabled)")
        eventually(lambda: app.driver.execute_script(saves), lambda seen: seen == [True, True],
                   "both saves waiting")
        quantity.send_keys(Keys.TAB)
        check_equal(quantity.get_attribute("value"), "5kg", "the quantity after leaving it")
        check_equal(quantity.get_attribute("aria-invalid"), "true", "the quantity marked")
        note = app.driver.execute_script(
            "return document.querySelector('[data-testid=line-row] td:nth-child(3)').innerText")
        check_equal(note.strip(), "Gib eine Zahl ein", "the sentence under the quantity")
        quantity.send_keys(Keys.ENTER)
        screenshots(app, "editor-unreadable-quantity-de")
        documents = {"business_id": business_id, "filter": {"kind": "invoice"}}
        check_equal(ok(app, "list_documents", documents)["rows"], [], "the invoices")
        reload_settings(app, ui_language="en")
        eventually(lambda: line_field(app, 0, "Qty").get_attribute("value"),
                   lambda value: value == "5kg", "the editor in English")
        screenshot(app, "editor-unreadable-quantity-en-light.png")

        retype(line_field(app, 0, "Qty"), "2,5")
        eventually(lambda: app.driver.execute_script(saves.replace(
            "'Entwurf speichern', 'Speichern & als gesendet markieren'",
            "'Save draft', 'Save & mark as sent'")), lambda seen: seen == [False, False],
            "both saves offered")
        click_button(app, "Save draft")
        wait_for_text(app, "Invoice saved")
        [saved] = eventually(lambda: ok(app, "list_documents", documents)["rows"],
                             lambda rows: len(rows) == 1, "the saved invoice")
        stored = ok(app, "get_document", {"business_id": business_id, "id": saved["id"]})
        check_equal([line["quantity"] for line in stored["lines"]], ["2.5"], "the quantity saved")


CASES = [
    the_main_road_from_quote_to_paid_invoice,
    credit_notes_are_applied_and_drafts_deleted,
    pages_pdf_and_print_leave_the_window,
    a_draft_is_emailed_once_mail_is_set_up,
    a_long_document_shows_its_pages_from_the_program,
    a_quantity_that_does_not_read_saves_nothing,
]


if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
