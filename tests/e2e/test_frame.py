#!/usr/bin/python3
"""End-to-end tests of onboarding and the application frame in the real window.

    test_frame.py --list     names every case
    test_frame.py CASE       runs one case; exit status 0 when it passed
"""
import sys

from selenium.webdriver.common.by import By

import harness
from harness import (check, check_equal, choose, click_button, click_menu_item,
                     create_business_directly, eventually, eventually_equal, location_hash, ok,
                     open_dashboard, page_ready, reload_settings, screenshot, screenshots, stays,
                     type_into, wait_for_text)


def sidebar_texts(app):
    return app.driver.execute_script(
        "return [...document.querySelectorAll('aside nav a')].map((link) => link.innerText.trim())")



def switcher_name(app):
    return app.driver.execute_script(
        "const switcher = document.querySelector('[data-testid=business-switcher]');"
        "return switcher && switcher.innerText.trim()")



def check_switcher(app, expected, what):
    eventually_equal(lambda: switcher_name(app), expected, what)



def fresh_start_onboards_the_first_business():
    with harness.program() as app:
        page_ready(app)
        # The redirect to onboarding follows the first render, so wait for it.
        app.wait_for("return location.hash === '#/onboarding'")
        wait_for_text(app, "Welcome to Tallyvane")
        check(not app.driver.find_elements(By.CSS_SELECTOR, "aside"), "the frame shows on onboarding")
        choose(app, "Where is your business based?", "GB")
        eventually(lambda: app.driver.execute_script(
            "const panel = document.querySelector('[data-testid=preset-taxes]');"
            "return panel ? panel.innerText : ''"), lambda badges: "VAT" in badges,
            "the tax panel does not show the GB rates")
        screenshot(app, "onboarding-light.png")
        click_button(app, "Continue")
        wait_for_text(app, "Your business details")
        start = app.driver.find_element(By.XPATH, "//button[contains(., 'Start invoicing')]")
        check(not start.is_enabled(), "Start invoicing is enabled without a name")
        type_into(app, "Business name", "Hartley & Sons")
        type_into(app, "City", "Leeds")
        screenshot(app, "onboarding-details-light.png")
        click_button(app, "Start invoicing")
        app.wait_for("return location.hash === '#/' && !!document.querySelector('aside')")
        check_switcher(app, "Hartley & Sons", "business in the sidebar")
        check("Dashboard" in sidebar_texts(app), "no Dashboard entry")
        current = app.driver.execute_script(
            "return document.querySelector('aside nav a[aria-current=page]').innerText.trim()")
        check_equal(current, "Dashboard", "highlighted entry")

        boot = ok(app, "bootstrap")
        [business] = boot["businesses"]
        gb = next(p for p in ok(app, "reference_data")["presets"] if p["code"] == "GB")
        check_equal((business["country"], business["currency"], business["locale"],
                     business["tax_id_label"], business["city"]),
                    ("GB", gb["currency"], gb["locale"], gb["tax_id_label"], "Leeds"),
                    "stored business")
        check_equal(boot["app_settings"].get("active_business_id"), business["id"], "active business")
        check_equal(boot["app_settings"].get("ui_language"), "en", "stored language")
        taxes = ok(app, "list_taxes", {"business_id": business["id"], "include_archived": False})
        check(taxes and taxes[0]["is_default"] == 1, f"preset rates not added: {taxes}")
        screenshot(app, "frame-light.png")

        # The onboarding entry was replaced on the way out: back does not return to it.
        app.driver.execute_script("history.back()")
        stays(lambda: location_hash(app), lambda hash: hash != "#/onboarding",
              "going back returned to onboarding")


def dark_appearance_paints_onboarding_and_frame():
    with harness.program() as app:
        page_ready(app)
        wait_for_text(app, "Welcome to Tallyvane")
        reload_settings(app, appearance="dark")
        app.wait_for("return document.documentElement.classList.contains('dark')")
        background = app.driver.execute_script(
            "return getComputedStyle(document.querySelector('.surface')).backgroundColor")
        check_equal(background, "rgb(17, 24, 39)", "card surface in dark")
        screenshot(app, "onboarding-dark.png")
        create_business_directly(app, "Nightowl Design", "DE")
        open_dashboard(app, "Nightowl Design")
        check_switcher(app, "Nightowl Design", "business in the sidebar")
        screenshot(app, "frame-dark.png")
        reload_settings(app, appearance="light")
        app.wait_for("return !document.documentElement.classList.contains('dark')")


def interface_language_follows_the_choice():
    with harness.program() as app:
        page_ready(app)
        wait_for_text(app, "Welcome to Tallyvane")
        choose(app, "App language", "es")
        wait_for_text(app, "Te damos la bienvenida a Tallyvane")
        click_button(app, "Continuar")
        type_into(app, "Nombre de la empresa", "Taller Sur")
        click_button(app, "Empezar a facturar")
        app.wait_for("return !!document.querySelector('aside')")
        check_equal(ok(app, "bootstrap")["app_settings"].get("ui_language"), "es", "stored language")
        expected = {
            "es": ["Panel", "Facturas", "Presupuestos", "Notas de crédito"],
            "de": ["Übersicht", "Rechnungen", "Angebote", "Gutschriften"],
            "fr": ["Tableau de bord", "Factures", "Devis", "Avoirs"],
            "en": ["Dashboard", "Invoices", "Quotes", "Credit notes"],
        }
        for language, first_entries in expected.items():
            if language != "es":
                reload_settings(app, ui_language=language)
                app.wait_for(f"return document.querySelector('aside nav a').innerText.trim() "
                             f"=== {first_entries[0]!r}")
            check_equal(sidebar_texts(app)[:4], first_entries, f"sidebar in {language}")
        settings = app.driver.execute_script(
            "return document.querySelector('aside a[href=\"#/settings\"]').innerText.trim()")
        check_equal(settings, "Settings", "settings link in English")


def the_web_view_takes_the_stored_interface_language():
    """What follows the web view's own locale (Intl's default, navigator.language) reads in the
    stored interface language from the start."""
    def store_german(sandbox):
        harness.tv_cmd(sandbox, "set_app_setting", {"key": "ui_language", "value": "de"})

    with harness.program(prepare=store_german) as app:
        page_ready(app)
        wait_for_text(app, "Willkommen bei Tallyvane")
        seen = app.driver.execute_script(
            "return [navigator.language, new Intl.NumberFormat().format(1234.5)]")
        check_equal(seen, ["de", "1.234,5"], "the web view's language and number")


def open_switcher(app):
    [switcher] = eventually(
        lambda: app.driver.find_elements(By.CSS_SELECTOR, "[data-testid=business-switcher]"),
        bool, "no business switcher")[:1]
    switcher.click()
    app.wait_for("return document.querySelectorAll('[role=menuitem]').length > 0")
    return app.driver.execute_script(
        "return [...document.querySelectorAll('[role=menuitem]')].map((item) => item.innerText.trim())")


def a_second_business_is_added_and_switched_to():
    with harness.program() as app:
        page_ready(app)
        first_id = create_business_directly(app, "First Light Studio")
        open_dashboard(app, "First Light Studio")
        check_equal(open_switcher(app), ["First Light Studio", "Add business"], "switcher menu")
        click_menu_item(app, "Add business")
        app.wait_for("return location.hash === '#/onboarding?add=1'")
        wait_for_text(app, "Add another business")
        check(not app.driver.find_elements(By.XPATH, "//button[contains(., 'Continue')]"),
              "the add mode shows the welcome step")
        check(app.driver.find_elements(By.XPATH, "//button[normalize-space(.)='Cancel']"),
              "the add mode has no Cancel")
        choose(app, "Where is your business based?", "FR")
        type_into(app, "Business name", "Second Harbour")
        click_button(app, "Start invoicing")
        app.wait_for("return location.hash === '#/' && !!document.querySelector('aside')")
        check_switcher(app, "Second Harbour", "business after adding")
        boot = ok(app, "bootstrap")
        second = next(b for b in boot["businesses"] if b["name"] == "Second Harbour")
        check_equal((second["currency"], second["country"]), ("EUR", "FR"), "second business")
        check_equal(boot["app_settings"].get("active_business_id"), second["id"], "active after adding")

        app.driver.execute_script("location.hash = '#/customers'")
        app.wait_for("return location.hash === '#/customers'")
        check_equal(open_switcher(app), ["First Light Studio", "Second Harbour", "Add business"],
                    "switcher menu with two")
        # Choosing the business already active changes nothing, not even the route.
        click_menu_item(app, "Second Harbour")
        app.wait_for("return document.querySelectorAll('[role=menuitem]').length === 0")
        stays(lambda: (location_hash(app), switcher_name(app)),
              lambda seen: seen == ("#/customers", "Second Harbour"),
              "route and business after choosing the active business")
        open_switcher(app)
        click_menu_item(app, "First Light Studio")
        app.wait_for("return location.hash === '#/' && document.querySelector("
                     "'[data-testid=business-switcher]').innerText.includes('First Light Studio')")
        check_equal(ok(app, "bootstrap")["app_settings"].get("active_business_id"), first_id,
                    "active after switching")


def a_long_business_name_is_cut_not_widening():
    name = "Hartley, Hartley & Grimshaw Chartered Accountants and Business Advisers of Leeds"
    with harness.program() as app:
        page_ready(app)
        create_business_directly(app, name)
        open_dashboard(app, name)
        sizes = app.driver.execute_script(
            "const aside = document.querySelector('aside');"
            "const shown = aside.querySelector('[data-testid=business-switcher] .truncate');"
            "return [aside.getBoundingClientRect().width, shown.scrollWidth > shown.clientWidth]")
        check_equal(sizes, [232, True], "sidebar width and a cut name in the trigger")
        open_switcher(app)
        menu = app.driver.execute_script(
            "const item = document.querySelector('[role=menuitem]');"
            "const label = item.querySelector('.truncate');"
            "return [document.querySelector('[role=menu]').getBoundingClientRect().width,"
            " label.scrollWidth > label.clientWidth, item.title]")
        check(menu[0] <= 288, f"the switcher's menu widened to {menu[0]} px")
        check_equal(menu[1:], [True, name], "a cut name in the menu, whole in its tooltip")


# The tax ID, currency and number-format fields share one row of the details step.
DETAILS_ROW = """
const [taxLabel, currency, locale] = arguments;
const label = [...document.querySelectorAll("label")]
  .find((element) => element.innerText.trim() === taxLabel);
const fields = [label && label.control,
  [...document.querySelectorAll("select")].find((select) => select.value === currency),
  [...document.querySelectorAll("select")].find((select) => select.value === locale)];
if (fields.some((field) => !field)) return null;
const canvas = document.createElement("canvas").getContext("2d");
return fields.map((field) => {
  const style = getComputedStyle(field);
  canvas.font = style.font;
  const text = field.tagName === "SELECT" ? field.selectedOptions[0].text : "";
  return {
    top: field.getBoundingClientRect().top,
    text,
    needed: canvas.measureText(text).width,
    room: field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
  };
});
"""


def onboarding_details_line_up_in_every_language():
    with harness.program() as app:
        page_ready(app)
        wait_for_text(app, "Welcome to Tallyvane")
        gb = next(p for p in ok(app, "reference_data")["presets"] if p["code"] == "GB")
        choose(app, "Where is your business based?", "GB")
        click_button(app, "Continue")
        wait_for_text(app, "Your business details")
        heading = "Your business details"
        for language in ("en", "es", "pt", "fr", "de"):
            if language != "en":
                reload_settings(app, ui_language=language)
                heading = eventually(
                    lambda: app.driver.execute_script("return document.querySelector('h2').innerText"),
                    lambda text, before=heading: text != before, f"the details step in {language}")
            row = eventually(lambda: app.driver.execute_script(
                DETAILS_ROW, gb["tax_id_label"], gb["currency"], gb["locale"]),
                bool, f"the tax ID, currency and format fields in {language}")
            tops = [round(field["top"], 1) for field in row]
            check(max(tops) - min(tops) <= 0.5, f"{language}: the row's tops differ: {tops}")
            for field in row[1:]:
                check(field["needed"] <= field["room"],
                      f"{language}: {field['text']!r} needs {field['needed']:.0f} px, "
                      f"its select leaves {field['room']:.0f}")
            if language in ("fr", "de"):
                screenshots(app, f"onboarding-details-{language}")


CASES = [
    fresh_start_onboards_the_first_business,
    dark_appearance_paints_onboarding_and_frame,
    interface_language_follows_the_choice,
    the_web_view_takes_the_stored_interface_language,
    a_second_business_is_added_and_switched_to,
    onboarding_details_line_up_in_every_language,
    a_long_business_name_is_cut_not_widening,
]


if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
