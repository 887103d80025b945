#!/usr/bin/python3
"""End-to-end tests of the customer, item and document-list screens in the real window.

    test_lists.py --list     names every case
    test_lists.py CASE       runs one case; exit status 0 when it passed
"""
import datetime
import json
import pathlib
import shutil
import sys
import tempfile

import harness
from harness import (check, check_equal, choose, click_button, click_menu_item, click_row,
                     create_business_directly, dialog_button, eventually, go, heading, labelled,
                     location_hash, ok, open_dashboard, open_more_menu, page_ready,
                     reload_settings, screenshot, screenshots, set_date, set_field, table_rows,
                     type_into, wait_dialog, wait_dialog_closed, wait_for_text)


def invoice_input(customer_id, **extra):
    line = {"name": "Consulting", "quantity": "1", "unit_price": "100", "tax_ids": []}
    return {"kind": "invoice", "customer_id": customer_id, "issue_date": "2026-03-02",
            "currency": "USD", "lines": [line], **extra}



def saved_invoice(app, business_id, who, currency, price, issued, due, status="sent"):
    """Saves an invoice of one line at `price` behind the page's back; gives its id."""
    line = {"name": "Work", "quantity": "1", "unit_price": price, "tax_ids": []}
    return ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
        "kind": "invoice", "customer_id": who, "currency": currency, "status": status,
        "issue_date": issued, "due_date": due, "lines": [line]}})

IMPORT_FILE = (
    "Nombre;Correo;Ciudad;País\r\n"
    "José Núñez;jose@ejemplo.es;Málaga;España\r\n"
    "Brígida Ortiz;brigida@ejemplo.es;Córdoba;ES\r\n"
    "Keeper;keeper@example.com;Leeds;GB\r\n"
    "Sin Correo;correo malo;Sevilla;es\r\n"
    "Çelik Ltd;;Ankara;Turquía\r\n"
)


def customers_are_kept_exported_and_imported():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-lists-"))
    export_path = work / "mine.csv"
    import_path = work / "clientes.csv"
    # The dialogs answer in the order the road opens them: the export's save, the import's open.
    answers = [str(export_path), str(import_path)]
    try:
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps(answers)}) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            open_dashboard(app, "Harbour Books")

            # A business without documents: the dashboard offers the first customer.
            wait_for_text(app, "Create your first invoice")
            click_button(app, "New customer")
            app.wait_for("return location.hash === '#/customers?new=1'")
            app.wait_for("return !!document.querySelector('[role=dialog]')")
            type_into(app, "Name", "Ada Lovelace")
            type_into(app, "Email", "ada@example.com")
            dialog_button(app, "Save")
            wait_for_text(app, "Customer added")
            wait_dialog_closed(app)
            eventually(lambda: table_rows(app), lambda rows: rows and rows[0][0] == "Ada Lovelace",
                       "the new customer in the list")

            click_row(app, "Ada Lovelace")
            app.wait_for("return location.hash.startsWith('#/customers/')")
            eventually(lambda: heading(app), lambda text: text == "Ada Lovelace", "detail title")
            open_more_menu(app)
            click_menu_item(app, "Edit")
            type_into(app, "Phone", "+44 113 496 0000")
            dialog_button(app, "Address")
            type_into(app, "City", "Leeds")
            choose(app, "Country", "GB")
            # The shipping address opens under the billing one.
            app.driver.execute_script(
                "const dialog = document.querySelector('[role=dialog]');"
                "const box = [...dialog.querySelectorAll('label')].find((label) =>"
                " label.innerText.includes('same as billing'));"
                "if (box && box.control.checked) box.control.click();")
            app.wait_for("return document.querySelectorAll('[role=dialog] label').length > 12")
            screenshots(app, "customer-form-address")
            reload_settings(app, ui_language="de")
            wait_dialog(app, "Lieferadresse ist gleich der Rechnungsadresse")
            screenshot(app, "customer-form-address-de-light.png")
            reload_settings(app, ui_language="en")
            wait_dialog(app, "Shipping address is the same as billing")
            dialog_button(app, "Save")
            wait_for_text(app, "Customer saved")
            wait_for_text(app, "+44 113 496 0000")
            stored = ok(app, "export_customers", {"business_id": business_id})
            check_equal([(c["billing_city"], c["billing_country"]) for c in stored],
                        [("Leeds", "GB")], "the billing address typed")
            screenshots(app, "customer-detail")

            open_more_menu(app)
            click_menu_item(app, "Archive")
            eventually(lambda: heading(app), lambda text: "Archived" in text, "archived badge")
            open_more_menu(app)
            click_menu_item(app, "Restore")
            eventually(lambda: heading(app), lambda text: text == "Ada Lovelace", "badge gone")

            open_more_menu(app)
            click_menu_item(app, "Delete")
            wait_for_text(app, "Delete this customer?")
            entries = app.driver.execute_script("return history.length")
            dialog_button(app, "Delete")
            app.wait_for("return location.hash === '#/customers'")
            check_equal(app.driver.execute_script("return history.length"), entries,
                        "history entries after the delete")
            wait_for_text(app, "No customers yet")

            # A customer with a document can only be archived.
            keeper = ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
                "name": "Keeper & Co", "email": "keeper@example.com", "billing_city": "York"}})
            ok(app, "save_document", {"business_id": business_id, "id": None,
                                      "input": invoice_input(keeper)})
            # Written behind the page's back: let it hear so, as after any back-end change.
            reload_settings(app)
            go(app, f"/customers/{keeper}")
            eventually(lambda: heading(app), lambda text: text == "Keeper & Co", "keeper's detail")
            open_more_menu(app)
            click_menu_item(app, "Delete")
            dialog_button(app, "Delete")
            wait_for_text(app, "This customer has documents. Archive them instead.")
            wait_dialog_closed(app)
            check_equal(location_hash(app), f"#/customers/{keeper}", "route after a refused delete")

            go(app, "/customers")
            eventually(lambda: table_rows(app), lambda rows: len(rows) == 1, "one customer listed")
            click_button(app, "Export")
            wait_for_text(app, "Exported")
            written = eventually(lambda: export_path.read_bytes() if export_path.exists() else b"",
                                 bool, "the exported file")
            lines = written.decode("utf-8").split("\r\n")
            check_equal(lines[0].split(",")[:3], ["name", "company", "email"], "export header")
            check_equal(len(lines[0].split(",")), 16, "export columns")
            check_equal(lines[1].split(",")[:3], ["Keeper & Co", "", "keeper@example.com"],
                        "exported row")
            check_equal(lines[2:], [""], "nothing after the one customer")

            import_path.write_bytes(IMPORT_FILE.encode("latin-1"))
            click_button(app, "Import CSV")
            dialog_button(app, "Choose CSV file")
            wait_for_text(app, "clientes.csv · 5 rows")
            mapped = app.driver.execute_script(
                "return [...document.querySelectorAll('[role=dialog] select')].map((s) => s.value)")
            check_equal([value for value in mapped if value], ["Nombre", "Correo", "Ciudad", "País"],
                        "columns matched by their Spanish names")
            dialog_button(app, "Preview 5 rows")
            summary = eventually(lambda: app.driver.execute_script(
                "const s = document.querySelector('[data-testid=import-summary]');"
                "return s ? s.innerText : ''"), bool, "the preview's summary")
            check_equal(summary.strip().split("\n"),
                        ["Will be added: 3", "Already exists — skipped: 1", "Invalid — skipped: 1"],
                        "preview summary")
            preview = table_rows(app, "[role=dialog]")
            check_equal([row[0] for row in preview], ["2", "3", "4", "5", "6"], "row numbers")
            check_equal(preview[0][1:3], ["José Núñez", "jose@ejemplo.es"], "a Latin-1 row")
            check("Invalid email address: correo malo" in preview[3][4], f"invalid row: {preview[3]}")
            screenshots(app, "customer-import")
            dialog_button(app, "Import 3 customers")
            wait_for_text(app, "Imported 3 customers (2 skipped)")
            wait_dialog_closed(app)
            names = eventually(lambda: [row[0] for row in table_rows(app)],
                               lambda seen: len(seen) == 4, "the list after the import")
            # The back end orders by name ignoring ASCII case only: Ç comes after the letters.
            check_equal(names, ["Brígida Ortiz", "José Núñez", "Keeper & Co", "Çelik Ltd"],
                        "customers after the import")
            stored = [c for c in ok(app, "export_customers", {"business_id": business_id})
                      if c["name"] == "José Núñez"]
            check_equal((stored[0]["billing_country"], stored[0]["billing_city"]), ("España", "Málaga"),
                        "an imported customer's country stays as written when no preset names it")
            screenshots(app, "customers")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def items_are_created_archived_and_shown_again():
    with harness.program() as app:
        page_ready(app)
        create_business_directly(app, "Harbour Books")
        open_dashboard(app, "Harbour Books")
        go(app, "/items")
        wait_for_text(app, "No saved items")
        click_button(app, "New item")
        type_into(app, "Name", "Website hosting")
        type_into(app, "Description", "Monthly, with backups")
        price = labelled(app, "Unit price (USD)")
        price.clear()
        price.send_keys("12.5")
        type_into(app, "Unit", "month")
        check_equal(price.get_attribute("value"), "12.50", "the price once the focus left it")
        ticked = app.driver.execute_script(
            "return [...document.querySelectorAll('[role=dialog] input[type=checkbox]')]"
            ".map((box) => [box.parentElement.innerText.trim(), box.checked])")
        check_equal(ticked, [["Sales Tax", True]], "the business's default rate ticked")
        dialog_button(app, "Save")
        wait_for_text(app, "Item saved")
        wait_dialog_closed(app)
        rows = eventually(lambda: table_rows(app), bool, "the new item listed")
        check_equal(rows[0][:3], ["Website hosting\nMonthly, with backups", "month", "Sales Tax"],
                    "the item's row")
        # Catalog prices follow the web view's own locale, not the business's.
        check("12.50" in rows[0][3] and "$" in rows[0][3], f"the item's price: {rows[0][3]!r}")
        screenshots(app, "items")

        archive = app.driver.find_element("css selector", "#main-scroll tbody button[title=Archive]")
        archive.click()
        wait_for_text(app, "No saved items")
        labelled(app, "Show archived").click()
        eventually(lambda: app.driver.execute_script(
            "const row = document.querySelector('#main-scroll tbody tr');"
            "return row ? getComputedStyle(row).opacity : null"), lambda value: value == "0.5",
            "the archived item at half opacity")
        app.driver.find_element("css selector", "#main-scroll tbody button[title=Restore]").click()
        eventually(lambda: app.driver.execute_script(
            "const row = document.querySelector('#main-scroll tbody tr');"
            "return row ? getComputedStyle(row).opacity : null"), lambda value: value == "1",
            "the restored item in full")


def totals_line(app):
    return app.driver.execute_script(
        "const footer = document.querySelector('[data-testid=list-totals]');"
        "return footer ? footer.innerText.replace(/\\s+/g, ' ').trim() : null")


def document_lists_filter_total_and_export():
    work = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-lists-"))
    export_path = work / "invoices.csv"
    today = datetime.date.today()

    def day(offset):
        return (today + datetime.timedelta(days=offset)).isoformat()

    try:
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps([str(export_path)])}) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            customer = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                                 "input": {"name": "Ada Lovelace",
                                                           "company": "Analytical Engines"}})
            other = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                              "input": {"name": "Bruno Kraus", "currency": "EUR"}})

            def invoice(*args, **kwargs):
                return saved_invoice(app, business_id, *args, **kwargs)

            paid_part = invoice(customer, "USD", "400", day(-40), day(-10))
            ok(app, "add_payment", {"business_id": business_id, "document_id": paid_part,
                                    "input": {"date": day(-5), "amount": 15000, "method": "card"}})
            invoice(customer, "USD", "250", day(-3), day(27))
            invoice(other, "EUR", "1000", day(-2), day(28))
            invoice(other, "EUR", "80", day(-1), day(29), status="draft")
            voided = invoice(customer, "USD", "999", day(-20), day(10))
            ok(app, "set_document_status", {"business_id": business_id, "id": voided,
                                            "status": "void"})
            ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
                "kind": "quote", "customer_id": customer, "currency": "USD", "status": "sent",
                "issue_date": day(-1), "valid_until": day(29),
                "lines": [{"name": "Work", "quantity": "2", "unit_price": "50", "tax_ids": []}]}})
            open_dashboard(app, "Harbour Books")

            go(app, "/invoices")
            rows = eventually(lambda: table_rows(app), lambda seen: len(seen) == 5, "five invoices")
            check_equal([row[6] for row in rows], ["Draft", "Sent", "Sent", "Void", "Overdue"],
                        "statuses, newest first")
            check_equal(rows[4][1], "Ada Lovelace\nAnalytical Engines", "customer with company")
            # Drafts and void invoices count for nothing; each currency has its own sums.
            check_equal(totals_line(app),
                        "Total: €1,000.00 · Balance: €1,000.00 "
                        "Total: $650.00 · Balance: $500.00", "footer")
            screenshots(app, "invoices")

            click_button(app, "Unpaid")
            eventually(lambda: [row[6] for row in table_rows(app)],
                       lambda seen: seen == ["Sent", "Sent", "Overdue"], "unpaid invoices")
            type_into_search = app.driver.find_element(
                "css selector", "#main-scroll input[type=search]")
            type_into_search.send_keys("Kraus")
            eventually(lambda: [row[1] for row in table_rows(app)],
                       lambda seen: seen == ["Bruno Kraus"], "the search by customer name")
            click_button(app, "All")
            set_date(app, "From", day(-3))
            set_date(app, "To", day(-1))
            eventually(lambda: [row[6] for row in table_rows(app)],
                       lambda seen: seen == ["Draft", "Sent"], "Kraus's invoices in the dates")

            click_button(app, "Export")
            wait_for_text(app, "Exported")
            written = eventually(lambda: export_path.read_bytes() if export_path.exists() else b"",
                                 bool, "the exported file")
            check_equal(written.decode("utf-8").split("\r\n"), [
                "number,issue_date,due_date,customer_name,reference,currency,tax,total,paid,"
                "balance,status",
                f"{rows[0][0]},{day(-1)},{day(29)},Bruno Kraus,,EUR,0.00,80.00,0.00,80.00,draft",
                f"{rows[1][0]},{day(-2)},{day(28)},Bruno Kraus,,EUR,0.00,1000.00,0.00,1000.00,sent",
                "",
            ], "the exported rows on screen")

            app.driver.find_element("css selector", "aside a[href='#/quotes']").click()
            eventually(lambda: heading(app), lambda text: text == "Quotes", "the quote list")
            kept = app.driver.execute_script(
                "return [...document.querySelectorAll('#main-scroll input')]"
                ".map((field) => field.value)")
            check_equal(kept, [day(-3), day(-1), "Kraus"], "search and dates kept")
            wait_for_text(app, "No matches")
            set_field(app, "#main-scroll input[type=search]", "")
            quotes = eventually(lambda: table_rows(app), lambda seen: len(seen) == 1, "the quote")
            check_equal(quotes[0][4:], ["$100.00", "Sent"], "the quote's total and status")
            check_equal(totals_line(app), "Total: $100.00", "a quote footer without balances")
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Each language's titles of the customers, items and invoices screens.
LIST_TITLES = {
    "de": ["Kunden", "Produkte & Leistungen", "Rechnungen"],
    "es": ["Clientes", "Productos y servicios", "Facturas"],
    "pt": ["Clientes", "Produtos e serviços", "Faturas"],
    "fr": ["Clients", "Produits et services", "Factures"],
}


def read_lists_in(language, dark):
    """The lists and a customer's detail in `language`, light, and dark too when `dark`."""
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Werkstatt Süd", country="DE")
        customer = ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
            "name": "Brigitte Wagenknecht", "company": "Wagenknecht Maschinenbau GmbH",
            "email": "b.wagenknecht@example.de", "billing_city": "Göttingen",
            "billing_country": "DE", "currency": "EUR"}})
        ok(app, "save_item", {"business_id": business_id, "id": None, "input": {
            "name": "Wartungspauschale", "description": "Vierteljährlich, inklusive Anfahrt",
            "unit": "Stunde", "unit_price": "89.50", "tax_ids": []}})
        sent = ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": customer, "currency": "EUR", "status": "sent",
            "issue_date": "2026-03-02", "due_date": "2026-04-01",
            "lines": [{"name": "Wartung", "quantity": "3", "unit_price": "89.50", "tax_ids": []}]}})
        ok(app, "add_payment", {"business_id": business_id, "document_id": sent, "input": {
            "date": "2026-03-10", "amount": 10000, "method": "bank_transfer"}})
        ok(app, "save_document", {"business_id": business_id, "id": None, "input": {
            "kind": "invoice", "customer_id": customer, "currency": "EUR", "status": "draft",
            "issue_date": "2026-03-05", "lines": [
                {"name": "Ersatzteile", "quantity": "1", "unit_price": "1240", "tax_ids": []}]}})
        reload_settings(app, ui_language=language)
        open_dashboard(app, "Werkstatt Süd")
        customers, items, invoices = LIST_TITLES[language]
        for path, title, name in [
            ("/customers", customers, "customers"),
            (f"/customers/{customer}", "Brigitte Wagenknecht", "customer-detail"),
            ("/items", items, "items"),
            ("/invoices", invoices, "invoices"),
        ]:
            go(app, path)
            eventually(lambda: heading(app), lambda text, title=title: text == title,
                       f"the heading of {path} in {language}")
            eventually(lambda: table_rows(app), bool, f"the rows of {path}")
            if dark:
                screenshots(app, f"{name}-{language}")
            else:
                harness.screenshot(app, f"{name}-{language}-light.png")


# German's words run longest: its screens are looked at light and dark.
def lists_read_in_german():
    read_lists_in("de", dark=True)


def lists_read_in_spanish():
    read_lists_in("es", dark=False)


def lists_read_in_portuguese():
    read_lists_in("pt", dark=False)


def lists_read_in_french():
    read_lists_in("fr", dark=False)


def stat_cards(app):
    """Each figure card of the dashboard as its label, value and line below."""
    return app.driver.execute_script(
        "return [...document.querySelectorAll('#main-scroll [data-testid=stat-card]')]"
        ".map((card) => card.innerText.split('\\n').map((line) => line.trim())"
        ".filter((line) => line !== ''))")


def currency_menu(app):
    return app.driver.execute_script(
        "const select = document.querySelector('#main-scroll select[aria-label=Currency]');"
        "return select && [select.value, [...select.options].filter((o) => !o.hidden)"
        ".map((o) => o.value)]")


def dashboard_figures_follow_the_chosen_currency():
    today = datetime.date.today()

    def day(offset):
        return (today + datetime.timedelta(days=offset)).isoformat()

    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        ada = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                        "input": {"name": "Ada Lovelace"}})
        bruno = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                          "input": {"name": "Bruno Kraus", "currency": "EUR"}})

        def invoice(*args, **kwargs):
            return saved_invoice(app, business_id, *args, **kwargs)

        late = invoice(ada, "USD", "400", day(-40), day(-10))
        ok(app, "add_payment", {"business_id": business_id, "document_id": late,
                                "input": {"date": today.isoformat(), "amount": 15000,
                                          "method": "card"}})
        invoice(ada, "USD", "250", today.isoformat(), day(30))
        invoice(bruno, "EUR", "1000", today.isoformat(), day(30))
        invoice(bruno, "EUR", "80", today.isoformat(), day(30), status="draft")
        open_dashboard(app, "Harbour Books")

        # The late invoice, issued 40 days ago, is always of an earlier month.
        cards = eventually(lambda: stat_cards(app), lambda seen: len(seen) == 4, "four figures")
        check_equal(cards, [
            ["Outstanding", "$500.00", "Unpaid invoices"],
            ["Overdue", "$250.00", "1 invoice"],
            ["Received this month", "$150.00", "$150.00 this year"],
            ["Invoiced this month", "$250.00", "$0.00 expenses"],
        ], "the figures in dollars")
        face, offered = currency_menu(app)
        check_equal((face, sorted(offered)), ("USD", ["EUR", "USD"]), "the currency menu")
        recent = [row[0].split("\n")[0] for row in table_rows(app)]
        check_equal(len(recent), 4 + 1, "four recent documents and the overdue one")
        # The value axis in whole dollars: at most one decimal, none where there is none.
        eventually(lambda: [text for text in app.driver.execute_script(
            "return [...document.querySelectorAll('#main-scroll [data-chart=value-tick]')]"
            ".map((tick) => tick.textContent)") if text.startswith("$")],
            lambda ticks: ticks[:1] == ["$0"] and "$400" in ticks, "the value axis")
        check_equal(app.driver.execute_script(
            "return [...document.querySelectorAll('#main-scroll [data-chart=legend]')]"
            ".map((item) => item.textContent)"), ["Invoiced", "Received", "Expenses"],
            "the legend in the series' order")
        screenshots(app, "dashboard")

        app.driver.execute_script(
            "const select = document.querySelector('#main-scroll select[aria-label=Currency]');"
            "select.value = 'EUR'; select.dispatchEvent(new Event('change', {bubbles: true}));")
        cards = eventually(lambda: stat_cards(app),
                           lambda seen: len(seen) == 4 and seen[0][1] == "€1,000.00",
                           "the figures in euros")
        check_equal(cards, [
            ["Outstanding", "€1,000.00", "Unpaid invoices"],
            ["Overdue", "€0.00", "1 invoice"],
            ["Received this month", "€0.00", "€0.00 this year"],
            ["Invoiced this month", "€1,000.00", "€0.00 expenses"],
        ], "the figures in euros, the overdue count over every currency")
        check_equal(currency_menu(app)[0], "EUR", "the menu's face")
        check_equal([row[0].split("\n")[0] for row in table_rows(app)], recent,
                    "the recent and overdue rows stay")

        reload_settings(app, ui_language="de")
        eventually(lambda: heading(app), lambda text: text == "Willkommen zurück",
                   "the greeting in German")
        screenshots(app, "dashboard-de")


def customer_in_three_currencies_shows_each_apart():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        ada = ok(app, "save_customer", {"business_id": business_id, "id": None, "input": {
            "name": "Ada Lovelace", "company": "Analytical Engines", "currency": "EUR"}})
        ok(app, "save_customer", {"business_id": business_id, "id": None,
                                  "input": {"name": "Bruno Kraus"}})
        for currency, price in [("JPY", "1000"), ("USD", "50"), ("EUR", "100")]:
            saved_invoice(app, business_id, ada, currency, price, "2026-03-02", "2026-04-01")
        open_dashboard(app, "Harbour Books")

        go(app, "/customers")
        rows = eventually(lambda: table_rows(app), lambda seen: len(seen) == 2, "two customers")
        balances = {row[0].split("\n")[0]: row[-2] for row in rows}
        check_equal(balances, {"Ada Lovelace": "€100.00\n¥1,000\n$50.00", "Bruno Kraus": "$0.00"},
                    "each balance on its own line, the customer's currency first, then by code")
        screenshots(app, "customers-currencies")

        go(app, f"/customers/{ada}")
        owed = ["€100.00", "¥1,000", "$50.00"]
        cards = eventually(lambda: stat_cards(app), lambda seen: len(seen) == 3,
                           "three figure cards")
        check_equal(cards, [["Balance", *owed], ["Total invoiced", *owed],
                            ["Total paid", "€0.00", "¥0", "$0.00"]],
                    "each figure per currency, the customer's own first, then by code")
        screenshots(app, "customer-detail-currencies")

        reload_settings(app, ui_language="de")
        eventually(lambda: stat_cards(app),
                   lambda seen: [card[0] for card in seen] == ["Saldo", "Insgesamt fakturiert",
                                                               "Insgesamt bezahlt"],
                   "the figure cards in German")
        harness.screenshot(app, "customer-detail-currencies-de-light.png")
        go(app, "/customers")
        eventually(lambda: heading(app), lambda text: text == "Kunden", "the list in German")
        eventually(lambda: table_rows(app), lambda seen: len(seen) == 2, "two customers in German")
        harness.screenshot(app, "customers-currencies-de-light.png")


# Runs in the page: scrolls the main area by `step` a frame to its end, and at the start of
# each frame (what the frame before painted) looks at three heights of the table's left
# edge; a spacer row met there is a gap in the rows drawn.
SCROLL_FOR_GAPS = """
const [step, done] = arguments;
const main = document.getElementById('main-scroll');
const gaps = [];
const look = () => {
  const box = main.getBoundingClientRect();
  const table = main.querySelector('table').getBoundingClientRect();
  for (const y of [box.top + 5, (box.top + box.bottom) / 2, box.bottom - 5]) {
    if (y < table.top || y > table.bottom) continue;
    const row = document.elementFromPoint(table.left + 20, y)?.closest('tr');
    if (!row || row.hasAttribute('aria-hidden')) gaps.push([main.scrollTop, Math.round(y)]);
  }
};
let last = -1;
const tick = () => {
  look();
  // At the end the position stops moving, whether or not it meets the height exactly.
  if (main.scrollTop === last || main.scrollTop + main.clientHeight >= main.scrollHeight) {
    done(gaps);
    return;
  }
  last = main.scrollTop;
  main.scrollTop += step;
  requestAnimationFrame(tick);
};
// From the top, once a frame has drawn it.
main.scrollTop = 0;
requestAnimationFrame(() => requestAnimationFrame(tick));
"""


def a_long_list_scrolls_without_gaps():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        # Rows of one line and of two (a company under the name): the rows' heights differ
        # from one another and from the table's first guess.
        one = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                        "input": {"name": "Ada Lovelace"}})
        two = ok(app, "save_customer", {"business_id": business_id, "id": None,
                                        "input": {"name": "Bruno Kraus", "company": "Kraus AG"}})
        today = datetime.date.today()
        count = 150
        for index in range(count):
            issued = (today - datetime.timedelta(days=index)).isoformat()
            saved_invoice(app, business_id, two if index % 3 == 0 else one, "USD", "10", issued,
                          issued)
        numbers = [row["number"] for row in ok(app, "list_documents", {
            "business_id": business_id, "filter": {"kind": "invoice", "search": "", "status": None,
                                                   "from": None, "to": None}})["rows"]]
        check_equal(len(numbers), count, "invoices listed")
        open_dashboard(app, "Harbour Books")
        go(app, "/invoices")
        eventually(lambda: table_rows(app), bool, "the invoice rows")
        first = lambda: app.driver.execute_script(  # noqa: E731
            "const row = document.querySelector('#main-scroll tbody tr');"
            "return row ? row.cells[0].innerText.trim() : null")
        eventually(first, lambda number: number == numbers[0], "the newest invoice on top")
        for step in (120, 600):
            gaps = app.driver.execute_async_script(SCROLL_FOR_GAPS, step)
            check_equal(gaps, [], f"gaps in the rows while scrolling by {step} px a frame")
            drawn = table_rows(app)
            check_equal(drawn[-1][0], numbers[-1], "the last row at the end of the list")
            check(len(drawn) < count, f"{len(drawn)} rows drawn of {count}")
        app.driver.execute_script("document.getElementById('main-scroll').scrollTop = 0")
        eventually(first, lambda number: number == numbers[0], "the newest invoice on top again")
        screenshots(app, "invoices-long")


CASES = [
    customers_are_kept_exported_and_imported,
    items_are_created_archived_and_shown_again,
    document_lists_filter_total_and_export,
    a_long_list_scrolls_without_gaps,
    lists_read_in_german,
    lists_read_in_spanish,
    lists_read_in_portuguese,
    lists_read_in_french,
    dashboard_figures_follow_the_chosen_currency,
    customer_in_three_currencies_shows_each_apart,
]


if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
