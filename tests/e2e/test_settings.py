#!/usr/bin/python3
"""End-to-end tests of the settings screen and its tabs in the real window.

    test_settings.py --list     names every case
    test_settings.py CASE       runs one case; exit status 0 when it passed
"""
import json
import pathlib
import shutil
import struct
import sys
import tempfile
import zlib

import harness
from harness import (check, check_equal, click_button, create_business_directly, dialog_button,
                     eventually, eventually_equal, go, labelled, location_hash, ok, open_dashboard,
                     page_ready, reload_settings, screenshot, screenshots, stays, table_rows,
                     type_into, wait_for_text)
from test_desktop import NO_RELEASE, closed_port, folder, key_pair


def png(width, height, rgb):
    """A small solid PNG image."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))


def highlighted_tabs(app):
    return app.driver.execute_script(
        "return [...document.querySelectorAll('#main-scroll nav button[aria-current=page]')]"
        ".map((button) => button.innerText.trim())")


def tab_content_children(app):
    return app.driver.execute_script(
        "const nav = document.querySelector('#main-scroll nav');"
        "return nav ? nav.nextElementSibling.childElementCount : -1")


def switcher_name(app):
    return app.driver.execute_script(
        "const switcher = document.querySelector('aside [data-testid=business-switcher]');"
        "return switcher && switcher.innerText.trim()")


def press_tab(app, name):
    button = eventually(lambda: app.driver.execute_script(
        "return [...document.querySelectorAll('#main-scroll nav button')]"
        ".find((button) => button.innerText.trim() === arguments[0]) || null", name),
        lambda found: found is not None, f"no tab {name!r}")
    button.click()
    eventually_equal(lambda: highlighted_tabs(app), [name], f"the tab {name!r} highlighted")


def field_value(app, label_text):
    return labelled(app, label_text).get_attribute("value")


def the_active_business(app):
    boot = ok(app, "bootstrap")
    return next(b for b in boot["businesses"] if b["id"] == boot["app_settings"]["active_business_id"])


def toast_texts(app):
    return app.driver.execute_script(
        "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.innerText)")


def dismiss_toasts(app):
    """Closes the notices, which stand over the bottom right of the page where the save bars are."""
    app.driver.execute_script(
        "document.querySelectorAll('[data-sonner-toast] [data-close-button]')"
        ".forEach((button) => button.click())")
    app.wait_for("return !document.querySelector('[data-sonner-toast]')")


def the_business_tab_edits_the_business_and_its_logo():
    with folder() as root:
        logo = root / "mark.png"
        logo.write_bytes(png(60, 24, (30, 64, 175)))
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps([str(logo)])}) as app:
            page_ready(app)
            first = create_business_directly(app, "Harbour Books")
            open_dashboard(app, "Harbour Books")

            go(app, "/settings")
            eventually_equal(lambda: highlighted_tabs(app), ["Business"], "the business tab")
            for name in ["Taxes", "Numbering & defaults", "Preferences"]:
                press_tab(app, name)
            app.driver.execute_script("history.back()")
            app.wait_for("return location.hash === '#/'")

            go(app, "/settings?tab=bogus")
            eventually_equal(lambda: tab_content_children(app), 0, "the content of a bogus tab")
            check_equal(highlighted_tabs(app), [], "the highlighted tab of a bogus tab")

            go(app, "/settings")
            eventually(lambda: field_value(app, "Business name"), lambda v: v == "Harbour Books",
                       "the stored name")
            type_into(app, "Business name", "Harbour Books Ltd")
            type_into(app, "City", "Leith")
            click_button(app, "Save changes")
            wait_for_text(app, "Settings saved")
            eventually_equal(lambda: switcher_name(app), "Harbour Books Ltd", "the sidebar's name")
            check_equal(the_active_business(app)["city"], "Leith", "the stored city")

            wait_for_text(app, "No logo")
            click_button(app, "Upload logo")
            # The program's own drawing of the 60 x 24 file, fitted to the 144 x 64 the card
            # gives it at the screen's pixels, never the file itself.
            app.wait_for("const image = document.querySelector('#main-scroll img[alt=Logo]');"
                         "return !!image && image.src.startsWith('data:image/png') "
                         "&& image.complete && image.naturalWidth > 0")
            scale = max(1, app.driver.execute_script("return window.devicePixelRatio || 1"))
            fit = min(round(144 * scale) / 60, round(64 * scale) / 24)
            check_equal(app.driver.execute_script(
                "const image = document.querySelector('#main-scroll img[alt=Logo]');"
                "return [image.naturalWidth, image.naturalHeight, image.width <= 144,"
                " image.height <= 64]"),
                [round(60 * fit), round(24 * fit), True, True], "the logo drawn for the card")
            app.driver.execute_script("document.querySelector('#main-scroll').scrollTo(0, 0)")
            screenshots(app, "settings-business")
            click_button(app, "Remove")
            wait_for_text(app, "No logo")
            check_equal(the_active_business(app)["logo_path"], None, "the removed logo")

            # With a second business the first can be archived; the other becomes active.
            create_business_directly(app, "Second Shop")
            reload_settings(app, active_business_id=first)
            eventually_equal(lambda: switcher_name(app), "Harbour Books Ltd", "still the first")
            click_button(app, "Archive business")
            dialog_button(app, "Archive")
            app.wait_for("return location.hash === '#/'")
            eventually_equal(lambda: switcher_name(app), "Second Shop", "the other business")
            boot = ok(app, "bootstrap")
            check_equal([b["name"] for b in boot["businesses"]], ["Second Shop"], "businesses")


def preview_source(app):
    return app.driver.execute_script(
        "const image = document.querySelector('[data-testid=theme-preview]');"
        "return image ? image.getAttribute('src') : null")


def theme_cards(app):
    """The theme cards' names with whether each is the chosen one."""
    return app.driver.execute_script(
        "return [...document.querySelectorAll('#main-scroll button[aria-pressed]')]"
        ".map((card) => [card.querySelector('span.font-bold').innerText.trim(),"
        " card.getAttribute('aria-pressed') === 'true'])")


def chosen_theme(app):
    return [name for name, chosen in theme_cards(app) if chosen]


def clear_of_toasts(app, text):
    """Whether the button `text`, with the page scrolled to its end, stands clear of every
    toast on view."""
    app.driver.execute_script(
        "const main = document.querySelector('#main-scroll'); main.scrollTo(0, main.scrollHeight)")
    app.wait_for("const main = document.querySelector('#main-scroll');"
                 "return main.scrollTop + main.clientHeight >= main.scrollHeight - 1")
    return app.driver.execute_script(
        "const button = [...document.querySelectorAll('#main-scroll button')]"
        ".find((b) => b.innerText.trim() === arguments[0]);"
        "const box = button.getBoundingClientRect();"
        "return [...document.querySelectorAll('[data-sonner-toast]')].every((toast) => {"
        "  const r = toast.getBoundingClientRect();"
        "  return r.bottom <= box.top || r.top >= box.bottom || r.right <= box.left"
        "    || r.left >= box.right; })", text)


def the_design_tab_previews_and_keeps_a_chosen_theme():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        open_dashboard(app, "Harbour Books")
        go(app, "/settings?tab=design")
        eventually(lambda: theme_cards(app), lambda cards: len(cards) == 8, "the eight themes")
        check_equal(chosen_theme(app), ["Classic"], "the chosen theme")
        unit = labelled(app, "Show unit column")
        check_equal(unit.get_attribute("aria-checked"), "false", "Show unit column")
        classic = eventually(lambda: preview_source(app),
                             lambda src: bool(src) and src.startswith("data:image/"),
                             "the first preview")
        text_colour = field_value(app, "Text colour")

        click_button(app, "Elegant")
        eventually_equal(lambda: chosen_theme(app), ["Elegant"], "Elegant chosen")
        check_equal([field_value(app, name) for name in
                     ["Body font", "Heading font", "Primary colour", "Accent colour", "Text colour"]],
                    ["IBM Plex Serif", "IBM Plex Serif", "#7c2d12", "#a16207", text_colour],
                    "Elegant's fonts and colours")
        eventually(lambda: preview_source(app),
                   lambda src: bool(src) and src != classic, "the preview of Elegant")
        app.driver.execute_script("document.querySelector('#main-scroll').scrollTo(0, 0)")
        screenshots(app, "settings-design")
        click_button(app, "Save changes")
        wait_for_text(app, "Settings saved")
        stored = ok(app, "get_settings", {"business_id": business_id})["theme"]
        check_equal((stored["theme"], stored["font"], stored["primary"]),
                    ("elegant", "IBM Plex Serif", "#7c2d12"), "the stored theme")
        check(clear_of_toasts(app, "Save changes"),
              "the toast covers Save changes at the bottom of the tab")
        screenshots(app, "settings-design-end")

        reload_settings(app, ui_language="de")
        eventually(lambda: theme_cards(app), lambda cards: len(cards) == 8
                   and cards[0][0] == "Classic", "the themes in German")
        wait_for_text(app, "Farben & Typografie")
        app.driver.execute_script("document.querySelector('#main-scroll').scrollTo(0, 0)")
        screenshot(app, "settings-design-de-light.png")
        app.driver.execute_script(
            "const main = document.querySelector('#main-scroll');"
            "main.scrollTo(0, main.scrollHeight)")
        screenshot(app, "settings-design-end-de-light.png")
        reload_settings(app, ui_language="en")

        press_tab(app, "Taxes")
        press_tab(app, "Invoice design")
        eventually_equal(lambda: chosen_theme(app), ["Elegant"], "Elegant after another tab")
        dismiss_toasts(app)
        click_button(app, "Save changes")
        wait_for_text(app, "Settings saved")
        stored = ok(app, "get_settings", {"business_id": business_id})["theme"]
        check_equal(stored["theme"], "elegant", "the theme after a second save")


def tax_rows(app):
    return [row[:3] for row in table_rows(app)]


def the_taxes_tab_keeps_rates_presets_and_the_calculation():
    with harness.program() as app:
        page_ready(app)
        create_business_directly(app, "Harbour Books", country="ES")
        open_dashboard(app, "Harbour Books")
        go(app, "/settings?tab=taxes")
        eventually(lambda: tax_rows(app), bool, "the preset's rates")
        before = tax_rows(app)

        click_button(app, "Add tax rate")
        type_into(app, "Name", "IRPF")
        type_into(app, "Rate (%)", "-15")
        dialog_button(app, "Save")
        harness.wait_dialog_closed(app)
        eventually(lambda: tax_rows(app), lambda rows: ["IRPF", "\u221215\u00a0%", "Withholding"] in rows,
                   "the withholding rate")

        click_button(app, "Add tax rate")
        type_into(app, "Name", "Reduced")
        type_into(app, "Rate (%)", "7,5")
        eventually_equal(lambda: field_value(app, "Rate (%)"), "7,5",
                         "the rate as the business writes it")
        labelled(app, "Apply to new line items by default").click()
        dialog_button(app, "Save")
        harness.wait_dialog_closed(app)
        rows = eventually(lambda: tax_rows(app), lambda rows: len(rows) == len(before) + 2,
                          "the new default rate")
        defaults = [row for row in rows if row[0].endswith("Default")]
        check_equal(len(defaults), 1, f"default badges in {rows!r}")
        check(defaults[0][0].startswith("Reduced") and defaults[0][1:] == ["7,5\u00a0%", "Standard"],
              f"the new default rate in {rows!r}")
        screenshots(app, "settings-taxes")

        harness.choose(app, "Country", "GB")
        click_button(app, "Add", exact=True)
        wait_for_text(app, "Added 3 tax rates")
        dismiss_toasts(app)  # the notice can sit over the Add button
        click_button(app, "Add", exact=True)
        wait_for_text(app, "Added 0 tax rates")

        harness.choose(app, "Prices you enter are", "inclusive")
        harness.choose(app, "Tax rounding", "per_document")
        click_button(app, "Save changes")
        eventually(lambda: the_active_business(app),
                   lambda b: (b["price_mode"], b["tax_rounding"]) == ("inclusive", "per_document"),
                   "the calculation on the business")


def the_numbering_tab_samples_and_stops_at_a_refused_pattern():
    with harness.program() as app:
        page_ready(app)
        business_id = create_business_directly(app, "Harbour Books")
        open_dashboard(app, "Harbour Books")
        go(app, "/settings?tab=numbering")
        wait_for_text(app, "Looks like: INV-0042")
        wait_for_text(app, "Looks like: QUO-0042")
        type_into(app, "Invoice", "{N}")
        wait_for_text(app, "Looks like: 42")
        type_into(app, "Invoice", "F-{N}")
        wait_for_text(app, "Looks like: F-42")
        type_into(app, "Payment terms (days)", "21")

        type_into(app, "Quote", "QUO")
        click_button(app, "Save changes")
        wait_for_text(app, "The number format must include a counter such as {####}")
        settings = ok(app, "get_settings", {"business_id": business_id})
        check_equal(settings.get("numbering.invoice"), "F-{N}", "the stored invoice pattern")
        check("numbering.quote" not in settings, f"no quote pattern stored: {settings!r}")
        check_equal(the_active_business(app)["payment_terms_days"], 30, "the terms not stored")
        check_equal(field_value(app, "Quote"), "QUO", "the pattern on screen")

        type_into(app, "Quote", "Q-{###}")
        dismiss_toasts(app)
        click_button(app, "Save changes")
        wait_for_text(app, "Settings saved")
        settings = ok(app, "get_settings", {"business_id": business_id})
        check_equal(settings.get("numbering.quote"), "Q-{###}", "the stored quote pattern")
        check_equal(the_active_business(app)["payment_terms_days"], 21, "the stored terms")
        # A later answer of the settings shows what was stored, not what was cached before.
        go(app, "/settings?tab=taxes")
        go(app, "/settings?tab=numbering")
        wait_for_text(app, "Looks like: Q-042")
        check_equal(field_value(app, "Invoice"), "F-{N}", "the invoice pattern on a later visit")
        screenshots(app, "settings-numbering")


def pick(app, label_text, value):
    """Picks an option of a select that shows only what was stored: it moves once the
    choice is stored and loaded again, so its value is not read back here."""
    app.driver.execute_script(
        "arguments[0].value = arguments[1];"
        "arguments[0].dispatchEvent(new Event('change', {bubbles: true}))",
        labelled(app, label_text), value)


def the_preferences_tab_stores_each_choice_at_once():
    with folder() as root:
        pubkey = key_pair(root, "ours")
        updater = json.dumps({"endpoint": f"http://127.0.0.1:{closed_port()}/latest.json",
                              "pubkey": pubkey})
        with harness.program({"TALLYVANE_TEST_UPDATER": updater}) as app:
            page_ready(app)
            create_business_directly(app, "Harbour Books")
            open_dashboard(app, "Harbour Books")
            go(app, "/settings?tab=preferences")
            wait_for_text(app, "Version 1.0.1")
            screenshots(app, "settings-preferences")

            pick(app, "Theme", "dark")
            app.wait_for("return document.documentElement.classList.contains('dark')")
            stays(lambda: toast_texts(app), lambda seen: seen == [], "no toast after a preference")
            check_equal(ok(app, "bootstrap")["app_settings"]["appearance"], "dark", "appearance")
            pick(app, "Theme", "light")
            app.wait_for("return !document.documentElement.classList.contains('dark')")

            switch = eventually(lambda: app.driver.execute_script(
                "return document.querySelector('#main-scroll [role=switch]')"), bool, "the switch")
            switch.click()
            app.wait_for("return document.querySelector('#main-scroll [role=switch]')"
                         ".getAttribute('aria-checked') === 'true'")
            check_equal(ok(app, "bootstrap")["app_settings"]["auto_update_check"], True,
                        "the stored switch")

            click_button(app, "Check now")
            wait_for_text(app, f"Couldn't check for updates: {NO_RELEASE}")

            pick(app, "App language", "es")
            eventually(lambda: app.driver.execute_script(
                "return document.querySelector('aside').innerText"),
                lambda text: "Ajustes" in text and "Facturas" in text, "a Spanish sidebar")
            wait_for_text(app, "Buscar actualizaciones")
            screenshots(app, "settings-preferences-es")


def backups_list(app):
    return app.driver.execute_script(
        "const heading = [...document.querySelectorAll('#main-scroll h3')]"
        ".find((h) => h.innerText.trim().toLowerCase() === 'recent backups');"
        "return heading ? [...heading.parentElement.querySelectorAll('li')]"
        ".map((li) => li.innerText) : []")


def customer_names(app, business_id):
    rows = ok(app, "list_customers", {"business_id": business_id})
    return [row["name"] for row in rows]


def the_backups_tab_backs_up_and_restores_in_the_same_program():
    with folder() as root:
        target = root / "backups"
        target.mkdir()
        with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps([str(target)])}) as app:
            page_ready(app)
            business_id = create_business_directly(app, "Harbour Books")
            ok(app, "save_customer", {"business_id": business_id, "id": None,
                                      "input": {"name": "Ada Lovelace"}})
            open_dashboard(app, "Harbour Books")
            process = harness.programs_in(app.sandbox)
            go(app, "/settings?tab=backups")
            wait_for_text(app, "Scheduled backups")
            switch = app.driver.execute_script("return document.querySelector('#main-scroll [role=switch]')")
            check_equal(switch.get_attribute("aria-checked"), "false", "scheduled backups")
            check_equal(field_value(app, "Frequency"), "daily", "the frequency")
            check_equal(field_value(app, "Keep last"), "14", "the keep")

            # A count the back end would refuse is marked, and nothing is saved until it reads.
            type_into(app, "Keep last", "400")
            wait_for_text(app, "Enter a whole number from 1 to 365")
            check(app.driver.execute_script(
                "return [...document.querySelectorAll('button')].find((button) =>"
                " button.innerText.trim() === 'Save changes').disabled"), "Save changes is disabled")
            type_into(app, "Keep last", "365")
            click_button(app, "Save changes")
            wait_for_text(app, "Settings saved")
            eventually_equal(lambda: field_value(app, "Keep last"), "365", "the keep stored")

            switch.click()
            dismiss_toasts(app)
            click_button(app, "Save changes")
            wait_for_text(app, "Choose a folder that exists for scheduled backups")
            check_equal(switch.get_attribute("aria-checked"), "true", "the switch as set")

            app.driver.find_element("css selector",
                                    "#main-scroll button[aria-label='Choose a folder…']").click()
            eventually_equal(lambda: field_value(app, "Backup folder"), str(target), "the folder")
            dismiss_toasts(app)
            click_button(app, "Save changes")
            wait_for_text(app, "Settings saved")
            stored = ok(app, "get_backup_config")["config"]
            check_equal((stored["enabled"], stored["folder"], stored["keep"]),
                        (True, str(target), 365), "the stored configuration")

            click_button(app, "Back up now")
            wait_for_text(app, "Backup saved")
            app.wait_for("return [...document.querySelectorAll('[data-sonner-toast] button')]"
                         ".some((button) => button.innerText.trim() === 'Show')")
            archives = eventually(lambda: backups_list(app), lambda seen: len(seen) == 1,
                                  "the archive listed")
            check(archives[0].startswith("Tallyvane-backup-") and archives[0].strip().endswith("Restore"),
                  f"the archive row {archives[0]!r}")
            app.driver.execute_script("document.querySelector('#main-scroll').scrollTo(0, 0)")
            screenshots(app, "settings-backups")

            ok(app, "save_customer", {"business_id": business_id, "id": None,
                                      "input": {"name": "Added Later"}})
            check_equal(customer_names(app, business_id), ["Ada Lovelace", "Added Later"],
                        "customers before the restore")
            dismiss_toasts(app)
            click_button(app, "Restore", exact=True)
            wait_for_text(app, "Restore this backup?")
            dialog_button(app, "Replace my data")
            wait_for_text(app, "Backup restored. A safety copy of your previous data was kept.")
            app.wait_for("return location.hash === '#/'")
            check_equal(customer_names(app, business_id), ["Ada Lovelace"], "customers restored")
            check_equal(harness.programs_in(app.sandbox), process, "the program process")
            safety = list((app.sandbox.data_dir / "safety-backups").iterdir())
            check_equal(len(safety), 1, "the safety archive")


CASES = [
    the_business_tab_edits_the_business_and_its_logo,
    the_design_tab_previews_and_keeps_a_chosen_theme,
    the_taxes_tab_keeps_rates_presets_and_the_calculation,
    the_numbering_tab_samples_and_stops_at_a_refused_pattern,
    the_backups_tab_backs_up_and_restores_in_the_same_program,
    the_preferences_tab_stores_each_choice_at_once,
]


if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
