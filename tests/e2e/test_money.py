#!/usr/bin/python3
"""End-to-end tests of the payments and expenses screens in the real window.

    test_money.py --list     names every case
    test_money.py CASE       runs one case; exit status 0 when it passed
"""
import datetime
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.keys import Keys

import harness
from harness import (check, check_equal, choose, click_button, click_row, create_business_directly,
                     dialog_button, eventually, go, heading, labelled, line_field, location_hash, ok,
                     open_dashboard, page_ready, reload_settings, retype, screenshots, table_rows,
                     type_into, wait_dialog, wait_dialog_closed, wait_for_text)


def pick(app, name, value, scope="#main-scroll"):
    """Chooses `value` in the select named `name` (its aria-label) under `scope`."""
    changed = app.driver.execute_script(
        "const [scope, name, value] = arguments;"
        "const select = document.querySelector(`${scope} select[aria-label=\"${name}\"]`);"
        "if (!select) return false;"
        "select.value = value;"
        "select.dispatchEvent(new Event('change', {bubbles: true}));"
        "return select.value === value;", scope, name, value)
    check(changed, f"no option {value!r} in the select {name!r}")


def totals(app):
    return app.driver.execute_script(
        "const box = document.querySelector('[data-testid=currency-totals]');"
        "return box ? [...box.children].map((entry) => entry.innerText.trim()) : null")


def dialog_field(app, label):
    """The control of the open dialog that the label `label` names."""
    return app.driver.execute_script(
        "const label = [...document.querySelectorAll('[role=dialog] label')]"
        ".find((element) => element.innerText.trim() === arguments[0]);"
        "return label ? label.control : null", label)


def read_bytes(path):
    return eventually(lambda: path.read_bytes() if path.exists() else b"", bool,
                      f"the file {path.name}")


def read_file(path):
    return read_bytes(path).decode("utf-8")


def invoice(app, business_id, customer, currency, price):
    today = datetime.date.today().isoformat()
    return ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
        "kind": "invoice", "customer_id": customer, "currency": currency, "status": "sent",
        "issue_date": today, "lines": [
            {"name": "Work", "quantity": "1", "unit_price": price, "tax_ids": []}]}})


def payments_total_per_currency_export_and_open_their_invoices():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-money-"))
    export_path = work / "payments.csv"
    today = datetime.date.today().isoformat()
    try:
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps([str(export_path)])}) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            ada = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                            "input": {"name": "Ada Lovelace"}})
            bruno = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                              "input": {"name": "Bruno, Kraus", "currency": "EUR"}})
            dollars = invoice(app, business_id, ada, "USD", "100")
            euros = invoice(app, business_id, bruno, "EUR", "900")
            ok(app, "add_payment", {"business_id": business_id, "document_id": dollars, "input": {
                "date": today, "amount": 1234, "method": "bank_transfer", "reference": "TX-1"}})
            ok(app, "add_payment", {"business_id": business_id, "document_id": euros, "input": {
                "date": today, "amount": 50000, "method": "card"}})
            open_dashboard(app, "Harbour Books")
            numbers = {doc: ok(app, "get_document", {"business_id": business_id, "id": doc})["number"]
                       for doc in (dollars, euros)}

            go(app, "/payments")
            rows = eventually(lambda: table_rows(app), lambda seen: len(seen) == 2, "two payments")
            by_invoice = {row[2]: row for row in rows}
            check_equal(by_invoice[numbers[dollars]][1:],
                        ["Ada Lovelace", numbers[dollars], "Bank transfer", "TX-1", "$12.34"],
                        "the dollar payment")
            check_equal(by_invoice[numbers[euros]][5], "€500.00", "the euro payment")
            # One total per currency, in the order the list shows the currencies first.
            order = ["$12.34" if row[5] == "$12.34" else "€500.00" for row in rows]
            check_equal(totals(app), [f"Total: {amount}" for amount in order], "the totals")
            screenshots(app, "payments")

            click_button(app, "Export")
            wait_for_text(app, "Exported")
            lines = read_file(export_path).split("\r\n")
            check_equal(lines[0], "date,customer_name,invoice_number,currency,amount,method,"
                        "reference,notes", "the header")
            check_equal(sorted(lines[1:3]), sorted([
                f"{today},Ada Lovelace,{numbers[dollars]},USD,12.34,bank_transfer,TX-1,",
                f'{today},"Bruno, Kraus",{numbers[euros]},EUR,500.00,card,,',
            ]), "the rows")
            check_equal(lines[3:], [""], "the end of the file")

            pick(app, "Period", "last_year")
            wait_for_text(app, "No payments in this period")
            check(app.driver.execute_script(
                "return [...document.querySelectorAll('button')]"
                ".find((b) => b.innerText.trim() === 'Export').disabled"), "Export without rows")
            pick(app, "Period", "this_year")
            click_row(app, "$12.34")
            eventually(lambda: location_hash(app), lambda hash: hash == f"#/documents/{dollars}",
                       "the invoice of the payment")

            reload_settings(app, ui_language="de")
            go(app, "/payments")
            eventually(lambda: heading(app), lambda text: text == "Zahlungen", "the German title")
            eventually(lambda: table_rows(app), lambda seen: len(seen) == 2, "the German rows")
            harness.screenshot(app, "payments-de-light.png")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def a_payment_amount_that_does_not_read_records_nothing():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books", country="GB")
        ada = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                        "input": {"name": "Ada Lovelace"}})
        document = invoice(app, business_id, ada, "GBP", "500")
        open_dashboard(app, "Harbour Books")
        go(app, f"/documents/{document}")
        click_button(app, "Record payment")
        wait_dialog(app, "Record payment")
        amount = eventually(lambda: dialog_field(app, "Amount (GBP)"),
                            lambda field: field is not None and field.get_attribute("value") == "500.00",
                            "the balance offered")
        retype(amount, "abc")
        amount.send_keys(Keys.TAB)
        save_enabled = ("return ![...document.querySelectorAll('[role=dialog] button')]"
                        ".find((b) => b.innerText.trim() === 'Save').disabled")
        # The field shows what it holds, and it holds no amount.
        check_equal(amount.get_attribute("value"), "abc", "the amount after leaving it")
        check_equal(amount.get_attribute("aria-invalid"), "true", "the amount marked")
        check(not app.driver.execute_script(save_enabled), "Save offered without an amount")
        check_equal(ok(app, "list_payments", {"business_id": business_id}), [], "the payments")

        retype(amount, "120")
        app.wait_for(save_enabled)
        dialog_button(app, "Save")
        wait_for_text(app, "Payment recorded")
        payments = ok(app, "list_payments", {"business_id": business_id})
        check_equal([payment["amount"] for payment in payments], [12000], "the payment recorded")


def expenses_keep_receipts_categories_and_export():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-money-"))
    receipt = work / "taxi receipt.pdf"
    receipt.write_bytes(b"%PDF-1.4\n% a receipt\n")
    export_path = work / "expenses.csv"
    answers = [str(receipt), str(export_path)]
    today = datetime.date.today().isoformat()
    try:
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps(answers)}) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            open_dashboard(app, "Harbour Books")
            go(app, "/expenses")
            wait_for_text(app, "No expenses in this period")

            click_button(app, "New expense", exact=True)
            wait_dialog(app, "New expense")
            save_enabled = ("return [...document.querySelectorAll('[role=dialog] button')]"
                            ".find((b) => b.innerText.trim() === 'Save').disabled === false")
            check(not app.driver.execute_script(save_enabled), "Save without an amount")
            category = dialog_field(app, "Category")
            check_equal(app.driver.execute_script(
                "return arguments[0].selectedOptions[0].text", category), "Equipment",
                "the first category by name")
            type_into(app, "Vendor / supplier", "Paper Mill")
            type_into(app, "Total amount (incl. tax)", "10")
            type_into(app, "Tax included", "20")
            app.wait_for(save_enabled)
            dialog_button(app, "Save")
            wait_for_text(app, "Tax must be between zero and the total amount")
            retype(labelled(app, "Tax included"), "2")
            dialog_button(app, "Attach receipt")
            wait_dialog(app, "taxi receipt.pdf")
            dialog_button(app, "Save")
            wait_for_text(app, "Expense saved")
            wait_dialog_closed(app)

            rows = eventually(lambda: table_rows(app), lambda seen: len(seen) == 1, "the expense")
            check_equal(rows[0][1:5], ["Paper Mill", "Equipment", "$2.00", "$10.00"], "its row")
            check_equal(totals(app), ["Total: $10.00"], "the total")
            [stored] = ok(app, "list_expenses", {"business_id": business_id})
            copy = app.sandbox.data_dir / "files" / stored["receipt_path"]
            check_equal(copy.read_bytes(), receipt.read_bytes(), "the receipt's copy")
            screenshots(app, "expenses")

            click_button(app, "Expense categories", exact=True)
            wait_dialog(app, "Expense categories")
            field = app.driver.find_element("css selector", "[role=dialog] input[aria-label='New category']")
            field.send_keys("Hosting", Keys.ENTER)
            wait_dialog(app, "Hosting")
            eventually(lambda: field.get_attribute("value"), lambda text: text == "", "a cleared field")
            app.driver.execute_script(
                "const line = [...document.querySelectorAll('[role=dialog] li')]"
                ".find((li) => li.innerText.trim() === 'Hosting');"
                "line.querySelector('button').click()")
            eventually(lambda: [c["name"] for c in ok(app, "list_expense_categories",
                                                         {"business_id": business_id})],
                       lambda names: "Hosting" not in names and "Equipment" in names,
                       "the category gone again")
            app.driver.execute_script("document.querySelector('[role=dialog] button[aria-label=Close]').click()")
            wait_dialog_closed(app)

            click_button(app, "Export", exact=True)
            wait_for_text(app, "Exported")
            check_equal(read_file(export_path).split("\r\n"), [
                "date,category_name,vendor,description,currency,amount,tax_amount,"
                "payment_method,reference,customer_name,notes",
                f"{today},Equipment,Paper Mill,,USD,10.00,2.00,card,,,",
                "",
            ], "the exported expenses")

            reload_settings(app, ui_language="de")
            eventually(lambda: heading(app), lambda text: text == "Ausgaben", "the German title")
            harness.screenshot(app, "expenses-de-light.png")
            click_row(app, "Paper Mill")
            wait_dialog(app, "Ausgabe bearbeiten")
            harness.screenshot(app, "expense-dialog-de-light.png")
            app.driver.execute_script("document.querySelector('[role=dialog] button[aria-label]').click()")
            wait_dialog_closed(app)
            reload_settings(app, ui_language="en")
            eventually(lambda: heading(app), lambda text: text == "Expenses", "the English title")

            click_row(app, "Paper Mill")
            wait_dialog(app, "Edit expense")
            wait_dialog(app, "View receipt")
            dialog_button(app, "Delete")
            wait_dialog_closed(app)
            wait_for_text(app, "No expenses in this period")
            eventually(lambda: copy.exists(), lambda there: not there, "the receipt removed")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def recurring_profiles_are_made_paused_run_and_deleted():
    tomorrow = (datetime.date.today() + datetime.timedelta(days=1)).isoformat()
    today = datetime.date.today().isoformat()
    with harness.program() as app:
        started = time.monotonic()
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        ok(app, "save_customer", {"business_id": business_id, "id": None,
                                  "input": {"name": "Ada Lovelace", "payment_terms_days": 14}})
        open_dashboard(app, "Harbour Books")
        go(app, "/recurring")
        wait_for_text(app, "No recurring invoices")
        click_button(app, "New recurring invoice", exact=True)
        eventually(lambda: location_hash(app), lambda hash: hash == "#/recurring/new", "the editor")
        eventually(lambda: heading(app), lambda text: text == "New recurring invoice", "its title")
        check_equal(labelled(app, "Frequency").get_attribute("value"), "monthly", "the frequency")
        check_equal(labelled(app, "Repeat every").get_attribute("value"), "1", "the interval")
        check(app.driver.execute_script(
            "return [...document.querySelectorAll('label')].find((label) => label.innerText.trim()"
            " === 'Create invoices as sent (not draft)').querySelector('input').checked"),
            "invoices are made as sent")

        type_into(app, "Name", "Monthly retainer")
        app.driver.find_element("css selector", "[data-testid=customer-picker]").click()
        option = eventually(lambda: app.driver.execute_script(
            "return [...document.querySelectorAll('[role=option]')]"
            ".find((option) => option.innerText.includes('Ada Lovelace')) || null"),
            lambda found: found is not None, "the customer in the picker")
        option.click()
        eventually(lambda: labelled(app, "Payment due (days after issue)").get_attribute("value"),
                   lambda value: value == "14", "the customer's payment term")
        # Not due yet: only Run now below issues an invoice.
        harness.set_field(app, labelled(app, "First invoice date"), tomorrow)
        line_field(app, 0, "Item").send_keys("Retainer")
        line_field(app, 0, "Price").send_keys("250")
        eventually(lambda: app.driver.execute_script(
            "const total = document.querySelector('[data-testid=each-total]');"
            "return total && total.innerText.replace(/\\s+/g, ' ').trim()"),
            # The line carries the business's default sales tax on top of its price.
            lambda text: text and text.startswith("Each invoice: $2") and text != "Each invoice: $250.00",
            "the total of each invoice with its tax")
        click_button(app, "Save", exact=True)
        wait_for_text(app, "Recurring invoice saved")
        app.wait_for("return /^#\\/recurring\\/\\d+$/.test(location.hash)")
        profile_id = int(location_hash(app).split("/")[2])
        stored = ok(app, "get_recurring", {"business_id": business_id, "id": profile_id})
        check_equal([stored["start_date"], stored["due_days"], stored["mark_sent"]],
                    [tomorrow, 14, 1], "the stored schedule")
        check_equal([(line["name"], line["unit_price"]) for line in stored["template"]["lines"]],
                    [("Retainer", "250")], "the stored template's line")
        # The new profile took the editor's entry: Back leaves for the list.
        app.driver.execute_script("history.back()")
        eventually(lambda: location_hash(app), lambda hash: hash == "#/recurring", "back to the list")
        rows = eventually(lambda: table_rows(app), lambda seen: len(seen) == 1, "the profile listed")
        check_equal(rows[0][:3], ["Monthly retainer", "Ada Lovelace", "Monthly"], "its row")
        check_equal(rows[0][5], "Active", "its state")
        screenshots(app, "recurring")

        click_row(app, "Monthly retainer")
        click_button(app, "Pause", exact=True)
        app.wait_for("return [...document.querySelectorAll('#main-scroll button')]"
                     ".some((button) => button.innerText.trim() === 'Resume')")
        go(app, "/recurring")
        eventually(lambda: table_rows(app), lambda seen: seen and seen[0][3] == "—"
                   and seen[0][5] == "Paused", "a paused profile without a next date")

        # Due today now; the scheduler's own first cycle, a few seconds after start,
        # must have passed, or it would issue the invoice itself.
        time.sleep(max(0.0, started + 8 - time.monotonic()))
        ok(app, "save_recurring", {"business_id": business_id, "id": profile_id, "input": {
            **{key: stored[key] for key in ("customer_id", "name", "frequency", "interval",
                                            "due_days")},
            "start_date": today, "mark_sent": True, "auto_send": False, "active": True,
            "template": stored["template"]}})
        click_button(app, "Run now", exact=True)
        wait_for_text(app, "Generated 1 invoice")
        click_row(app, "Monthly retainer")
        history = eventually(lambda: table_rows(app, "[data-testid=recurring-history]"),
                             lambda seen: len(seen) == 1, "the run in the history")
        [invoice] = ok(app, "list_documents", {"business_id": business_id,
                                               "filter": {"kind": "invoice"}})["rows"]
        check_equal(history[0][1], invoice["number"], "the run's invoice")
        harness.screenshot(app, "recurring-editor-light.png")
        click_row(app, invoice["number"], "[data-testid=recurring-history]")
        eventually(lambda: location_hash(app),
                   lambda hash: hash == f"#/documents/{invoice['id']}", "the generated invoice")

        go(app, f"/recurring/{profile_id}")
        eventually(lambda: heading(app), lambda text: text == "Monthly retainer", "the editor again")
        app.driver.execute_script(
            "document.querySelector('#main-scroll button[aria-label=Delete]').click()")
        wait_dialog(app, "Delete this recurring invoice?")
        dialog_button(app, "Delete")
        eventually(lambda: location_hash(app), lambda hash: hash == "#/recurring", "the list")
        wait_for_text(app, "No recurring invoices")
        check_equal(len(ok(app, "list_documents", {"business_id": business_id,
                                                   "filter": {"kind": "invoice"}})["rows"]), 1,
                    "the generated invoice kept")

        reload_settings(app, ui_language="de")
        go(app, "/recurring/new")
        eventually(lambda: heading(app), lambda text: text == "Neue wiederkehrende Rechnung",
                   "the German editor")
        harness.screenshot(app, "recurring-editor-de-light.png")


def files_holding(folder, secret):
    return [path for path in folder.rglob("*") if path.is_file() and secret in path.read_bytes()]


def pressed_presets(app):
    return app.driver.execute_script(
        "return [...document.querySelectorAll('[data-testid=smtp-presets] button')]"
        ".filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.innerText.trim())")


def email_settings_test_save_and_list_sent_mail():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-money-"))
    mailbox = work / "mailbox"
    certs = work / "certs"
    certs.mkdir()
    subprocess.run(["bash", str(harness.SUPPORT_DIR / "make-test-certs.sh"), str(certs)],
                   check=True, stdout=subprocess.DEVNULL)
    secret = "harbour-s3cret"
    try:
        with (harness.keyring_session() as keyring,
              harness.smtp_server(mailbox, "--security", "starttls",
                                  "--cert", str(certs / "server.pem"),
                                  "--key", str(certs / "server.key"),
                                  "--user", "books", "--password", secret) as port,
              harness.program({**keyring, "TALLYVANE_TEST_CA": str(certs / "ca.pem")}) as app):
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books", email="books@example.com")
            open_dashboard(app, "Harbour Books")
            go(app, "/settings?tab=email")
            wait_for_text(app, "Send from your own email address")
            check_equal([labelled(app, name).get_attribute("value") for name in
                         ("From name", "From email", "SMTP server", "Port", "Security",
                          "Username")],
                        ["Harbour Books", "books@example.com", "", "587", "starttls",
                         "books@example.com"], "a fresh form")
            check_equal(pressed_presets(app), ["Gmail / Google Workspace"], "the preset")

            type_into(app, "SMTP server", "localhost")
            retype(labelled(app, "Port"), str(port))
            retype(labelled(app, "Username"), "books")
            type_into(app, "Password / app password", secret)
            recipient = app.driver.find_element(
                "css selector", "#main-scroll input[aria-label='Send test to…']")
            retype(recipient, Keys.BACKSPACE)
            eventually(lambda: recipient.get_attribute("value"), lambda value: value == "",
                       "an empty recipient")
            click_button(app, "Test connection", exact=True)
            wait_for_text(app, "Connected successfully.")
            check(not (mailbox / "message-1.eml").exists(), "a test without recipient sends nothing")
            recipient.send_keys("ada@example.com")
            click_button(app, "Test connection", exact=True)
            wait_for_text(app, "Connected! A test email was sent to ada@example.com.")
            message, envelope = harness.mailed(mailbox)
            check(b"Subject: Tallyvane test email" in message, "the test message's subject")
            check_equal(envelope["rcpt_tos"],
                        ["ada@example.com"], "the test message's recipient")

            click_button(app, "Save changes", exact=True)
            wait_for_text(app,
                          "Email settings saved. Your password is stored in your system keychain.")
            eventually(lambda: labelled(app, "Password / app password").get_attribute("value"),
                       lambda value: value == "", "the emptied password field")
            wait_for_text(app, "A password is saved. Leave empty to keep it.")
            stored = ok(app, "get_smtp", {"business_id": business_id})
            check_equal([stored["config"]["host"], stored["config"]["port"],
                         stored["has_password"]], ["localhost", port, True], "the stored settings")
            check_equal(files_holding(app.sandbox.data_dir, secret.encode()), [],
                        "data files holding the password")

            customer = ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
                "name": "Ada Lovelace", "email": "ada@example.com"}})
            invoice_id = invoice(app, business_id, customer, "USD", "120")
            ok(app, "send_document_email", {"business_id": business_id, "id": invoice_id, "args": {
                "to": "ada@example.com", "subject": "Your invoice", "body": "Attached."}})
            harness.mailed(mailbox, 2)
            reload_settings(app)
            rows = eventually(lambda: table_rows(app, "[data-testid=email-log]"),
                              lambda seen: len(seen) == 1, "the sent e-mail listed")
            check_equal(rows[0][1:], ["ada@example.com", "Your invoice", "Sent"], "its row")
            screenshots(app, "email-settings")
            reload_settings(app, ui_language="de")
            eventually(lambda: heading(app), lambda text: text == "Einstellungen", "German")
            harness.screenshot(app, "email-settings-de-light.png")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def email_settings_without_a_keychain_keep_the_password_in_memory():
    secret = "only-in-memory-9"
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books", email="books@example.com")
        open_dashboard(app, "Harbour Books")
        go(app, "/settings?tab=email")
        wait_for_text(app, "Send from your own email address")
        click_button(app, "Zoho Mail", exact=True)
        check_equal(labelled(app, "SMTP server").get_attribute("value"), "smtp.zoho.com",
                    "the preset's server")
        type_into(app, "Password / app password", secret)
        click_button(app, "Save changes", exact=True)
        wait_for_text(app, "Email settings saved. No system keychain was available, so the "
                      "password is kept only until you close Tallyvane.")
        check_equal(ok(app, "get_smtp", {"business_id": business_id})["has_password"], True,
                    "the password kept for this run")
        check_equal(files_holding(app.sandbox.data_dir, secret.encode()), [],
                    "data files holding the password")


def statement_tiles(app):
    return app.driver.execute_script(
        "const box = document.querySelector('[data-testid=statement-figures]');"
        "return box ? [...box.children].map((tile) => tile.innerText.replace(/\\s+/g, ' ').trim()) : []")


def statements_show_a_customers_period_and_save_it_as_pdf():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-money-"))
    pdf_path = work / "statement.pdf"
    today = datetime.date.today().isoformat()
    try:
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps([str(pdf_path)])}) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            ada = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                            "input": {"name": "Ada Lovelace", "currency": "EUR"}})
            euros = invoice(app, business_id, ada, "EUR", "300")
            invoice(app, business_id, ada, "USD", "80")
            ok(app, "add_payment", {"business_id": business_id, "document_id": euros, "input": {
                "date": today, "amount": 10000, "method": "bank_transfer"}})
            open_dashboard(app, "Harbour Books")

            go(app, "/statements")
            wait_for_text(app, "Choose a customer to generate a statement")
            go(app, f"/statements?customer={ada}")
            tiles = eventually(lambda: statement_tiles(app), lambda seen: len(seen) == 4,
                               "the four figures")
            check_equal(tiles, ["Opening balance €0.00", "Invoiced €300.00",
                                "Payments & credits €100.00", "Closing balance €200.00"],
                        "the EUR statement")
            app.wait_for("return document.querySelectorAll('#main-scroll img[alt^=Page]').length > 0")
            check_equal(app.driver.execute_script(
                "return [...arguments[0].options].map((option) => option.value)",
                labelled(app, "Currency")), ["EUR", "USD"], "the customer's currencies")
            screenshots(app, "statements")

            choose(app, "Currency", "USD")
            eventually(lambda: statement_tiles(app),
                       lambda seen: seen[1:2] == ["Invoiced $80.00"], "the USD statement")
            harness.set_field(app, labelled(app, "From"), "")
            eventually(lambda: statement_tiles(app), lambda seen: seen == [], "no figures")
            app.wait_for("return !!document.querySelector('[data-testid=page-placeholder]')")
            harness.set_field(app, labelled(app, "From"), today[:4] + "-01-01")
            eventually(lambda: statement_tiles(app), lambda seen: len(seen) == 4, "figures again")

            click_button(app, "PDF", exact=True)
            wait_for_text(app, "PDF saved")
            check(read_bytes(pdf_path).startswith(b"%PDF"), "the saved statement is a PDF")

            reload_settings(app, ui_language="fr")
            eventually(lambda: heading(app), lambda text: text != "Customer statements",
                       "the French title")
            eventually(lambda: statement_tiles(app), lambda seen: len(seen) == 4, "French figures")
            harness.screenshot(app, "statements-fr-light.png")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report_cells(app):
    return app.driver.execute_script(
        "return [...document.querySelectorAll('[data-testid=report-table] tbody tr')]"
        ".map((row) => [...row.cells].map((cell) => cell.innerText.trim()))")


def reports_read_the_period_link_and_say_when_empty():
    today = datetime.date.today()
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        [tax] = [rate for rate in ok(app, "list_taxes", {"business_id": business_id})
                 if rate["is_default"] == 1][:1]
        ada = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                        "input": {"name": "Ada Lovelace"}})
        sold = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": ada, "currency": "USD", "status": "sent",
            "issue_date": today.isoformat(), "due_date": today.isoformat(),
            "lines": [{"name": "Work", "quantity": "1", "unit_price": "100",
                       "tax_ids": [str(tax["id"])]}]}})
        ok(app, "add_payment", {"business_id": business_id, "document_id": sold, "input": {
            "date": today.isoformat(), "amount": 5000, "method": "card"}})
        ok(app, "save_expense", {"business_id": business_id, "id": None, "receipt_source": None,
                                 "input": {"date": today.isoformat(), "amount": 50000,
                                           "tax_amount": 0, "currency": "USD",
                                           "vendor": "Printer"}})
        open_dashboard(app, "Harbour Books")

        go(app, "/reports")
        rows = eventually(lambda: report_cells(app), lambda seen: len(seen) == 1, "the tax row")
        check_equal(rows[0][0], tax["name"], "the tax of the invoice")
        check_equal(len(app.driver.find_elements("css selector", "[data-testid=tax-total]")), 1,
                    "one total block for the one currency")
        screenshots(app, "reports")

        click_button(app, "Receivables aging", exact=True)
        eventually(lambda: report_cells(app), lambda seen: seen and seen[0][0] == "Ada Lovelace",
                   "the aging row")
        check(not app.driver.execute_script(
            "return document.querySelector('#main-scroll select[aria-label=Period]')"),
            "the aging shows no period")

        click_button(app, "Profit & loss", exact=True)
        profit = eventually(lambda: app.driver.execute_script(
            "const row = document.querySelector('[data-testid=report-table] tbody tr');"
            "return row && row.cells.length === 4 && row.cells[3].textContent ? row.cells[3] : null"),
            lambda cell: cell is not None, "the profit")
        loss = profit.get_attribute("textContent").strip()
        check(loss.startswith("\u2212$"), f"a loss: {loss!r}")
        check("text-danger" in profit.get_attribute("class"), "a loss drawn red")

        click_button(app, "Payments received", exact=True)
        eventually(lambda: report_cells(app), lambda seen: len(seen) == 1 and len(seen[0]) == 5,
                   "the payment row")
        click_row(app, "$50.00", "[data-testid=report-table]")
        eventually(lambda: location_hash(app), lambda hash: hash == f"#/documents/{sold}",
                   "the paid invoice")

        go(app, "/reports")
        eventually(lambda: report_cells(app), lambda seen: len(seen) == 1, "the tax summary")
        reload_settings(app, ui_language="es")
        eventually(lambda: heading(app), lambda text: text == "Informes", "the Spanish title")
        eventually(lambda: report_cells(app), lambda seen: len(seen) == 1, "the Spanish rows")
        harness.screenshot(app, "reports-es-light.png")
        reload_settings(app, ui_language="en")
        eventually(lambda: heading(app), lambda text: text == "Reports", "the English title")
        pick(app, "Period", "last_year")
        wait_for_text(app, "No data for this period")
        check(app.driver.execute_script(
            "return [...document.querySelectorAll('button')]"
            ".find((b) => b.innerText.trim() === 'Export CSV').disabled"), "no export")

CASES = [
    payments_total_per_currency_export_and_open_their_invoices,
    a_payment_amount_that_does_not_read_records_nothing,
    expenses_keep_receipts_categories_and_export,
    recurring_profiles_are_made_paused_run_and_deleted,
    email_settings_test_save_and_list_sent_mail,
    email_settings_without_a_keychain_keep_the_password_in_memory,
    statements_show_a_customers_period_and_save_it_as_pdf,
    reports_read_the_period_link_and_say_when_empty,
]

if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
