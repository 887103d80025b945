#!/usr/bin/python3
"""End-to-end tests of the real window: one case per run, each in its own display.

    test_window.py --list     names every case
    test_window.py CASE       runs one case; exit status 0 when it passed
"""
import contextlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

from selenium.common.exceptions import WebDriverException

import harness
from harness import check, check_equal, eventually_equal

CSP = (
    "default-src 'self' ipc: http://ipc.localhost; img-src 'self' asset: http://asset.localhost "
    "data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:"
)
# The back end writes generic maps with their keys in ascending byte order; the
# bridge must hand them to the page in that order.
REFERENCE_KEYS = [
    "currencies", "date_formats", "document_languages", "fonts", "locales",
    "payment_methods", "presets", "smtp_presets", "theme_defaults", "themes",
]


def window_size(driver):
    rect = driver.get_window_rect()
    return rect["width"], rect["height"]


def page_address(driver):
    """The window's address without the page's own route, which lives in the fragment."""
    return driver.current_url.split("#", 1)[0]


def window_opens_centred_and_refuses_to_shrink():
    with harness.program() as app:
        driver = app.driver
        rect = driver.get_window_rect()
        check_equal((rect["width"], rect["height"]), (1280, 820), "window size")
        check_equal((rect["x"], rect["y"]), ((1920 - 1280) // 2, (1080 - 820) // 2), "position")
        check_equal(driver.execute_script("return [innerWidth, innerHeight]"), [1280, 820], "view")
        check_equal(driver.title, "Tallyvane", "title")
        driver.set_window_rect(width=700, height=500)
        time.sleep(0.5)
        small = driver.get_window_rect()
        check(small["width"] >= 980 and small["height"] >= 640, f"shrunk below the minimum: {small}")
        driver.set_window_rect(width=1500, height=950)
        eventually_equal(lambda: window_size(driver), (1500, 950), "grown window")


def page_is_served_from_memory_under_the_policy():
    with harness.program() as app:
        driver = app.driver
        check_equal(page_address(driver), harness.PAGE, "address")
        served = driver.execute_async_script(
            """
            const done = arguments[0];
            const script = document.querySelector("script[type=module]").getAttribute("src");
            const sheet = document.querySelector("link[rel=stylesheet]").getAttribute("href");
            const head = async (path) => {
              const reply = await fetch(path);
              return [reply.status, reply.headers.get("content-type"),
                      reply.headers.get("content-security-policy")];
            };
            Promise.all(["/index.html", script, sheet, "/logo.svg", "/missing.js"].map(head))
              .then(done, (error) => done(String(error)));
            """
        )
        types = ["text/html", "text/javascript", "text/css", "image/svg+xml"]
        for (status, content_type, policy), expected_type in zip(served[:4], types):
            check_equal((status, content_type), (200, expected_type), "served file")
            check_equal(policy, CSP, "content security policy")
        check_equal(served[4][0], 404, "a file the page does not have")
        blocked = driver.execute_async_script(
            """
            const done = arguments[0];
            const script = document.createElement("script");
            script.textContent = "window.__inlineRan = true;";
            document.head.appendChild(script);
            const button = document.createElement("button");
            button.setAttribute("onclick", "window.__handlerRan = true;");
            document.body.appendChild(button);
            button.click();
            let evalRan = false;
            try { evalRan = window.eval("true"); } catch (error) { evalRan = false; }
            setTimeout(() => done([window.__inlineRan === true, window.__handlerRan === true, evalRan]), 300);
            """
        )
        check_equal(blocked, [False, False, False], "inline script, inline handler, eval")


def style_sheet_switches_tokens_and_limits_selection():
    with harness.program() as app:
        styles = app.driver.execute_script(
            """
            const tokens = ["--bg", "--surface", "--surface-2", "--border", "--text", "--muted"];
            const read = () => tokens.map((name) =>
              getComputedStyle(document.documentElement).getPropertyValue(name).trim());
            const root = document.documentElement;
            const light = read();
            root.classList.add("dark");
            const dark = read();
            root.classList.remove("dark");
            const again = read();
            const probe = document.createElement("div");
            probe.innerHTML = '<table><tr><td>INV-1</td></tr></table><input><p class="selectable">a@b.c</p>';
            document.body.appendChild(probe);
            const select = (selector) => getComputedStyle(probe.querySelector(selector)).webkitUserSelect;
            const selection = [select("td"), select("input"), select(".selectable")];
            probe.remove();
            return {light, dark, again, selection,
                    font: getComputedStyle(document.body).fontSize};
            """
        )
        check_equal(styles["light"], ["#f8fafc", "#fff", "#f1f5f9", "#e2e8f0", "#0f172a", "#64748b"],
                    "light tokens")
        check_equal(styles["dark"], ["#0b1120", "#111827", "#1f2937", "#273244", "#e5e7eb", "#94a3b8"],
                    "dark tokens")
        check_equal(styles["again"], styles["light"], "tokens after removing dark")
        check_equal(styles["selection"], ["none", "text", "text"], "selectable text")
        check_equal(styles["font"], "14px", "base size")


def reference_data_keeps_its_key_order():
    with harness.program() as app:
        keys = app.driver.execute_async_script(
            """
            const done = arguments[0];
            window.__TALLYVANE__.invoke("reference_data").then(
              (data) => done({top: Object.keys(data), currency: Object.keys(data.currencies[0]),
                              currencies: data.currencies.length}),
              (error) => done({failed: String(error)}));
            """
        )
        check("failed" not in keys, f"reference_data failed: {keys}")
        check_equal(keys["top"], REFERENCE_KEYS, "reference data keys")
        check_equal(keys["currency"], ["code", "exponent", "name", "symbol"], "currency keys")
        check_equal(keys["currencies"], 68, "currencies")


def long_replies_arrive_whole():
    """A reply of many rows crosses by the shell's long road, with its keys in order."""
    with harness.program() as app:
        business = harness.create_business_directly(app, "Long Lists")
        rows = [{"name": f"Zoë Müller {n:04d}", "email": f"zoe{n}@example.com", "notes": "x" * 200}
                for n in range(400)]
        imported = harness.ok(app, "import_customers_commit", {"business_id": business, "rows": rows})
        check_equal(imported["imported"], 400, "imported customers")
        twice = app.driver.execute_async_script(
            """
            const [business, done] = arguments;
            const list = () => window.__TALLYVANE__.invoke("export_customers", {business_id: business});
            Promise.all([list(), list()]).then(
              ([first, second]) => done({text: JSON.stringify(first), again: JSON.stringify(second),
                                         names: first.map((row) => row.name),
                                         keys: Object.keys(first[0])}),
              (error) => done({failed: String(error)}));
            """,
            business,
        )
        check("failed" not in twice, f"export_customers failed: {twice}")
        check(len(twice["text"]) > 64 * 1024, f"a short reply: {len(twice['text'])} characters")
        check_equal(twice["again"], twice["text"], "the same list twice")
        check_equal(twice["names"], [row["name"] for row in rows], "names")
        check_equal(twice["keys"], sorted(twice["keys"]), "keys in order")


def refused_commands_say_why():
    with harness.program() as app:
        cases = [
            ("nope", {}, "Command nope not found"),
            ("Reference_data", {}, "Command Reference_data not found"),
            ("plugin:process|exit", {}, "Command plugin:process|exit not allowed by ACL"),
            ("plugin:window|create", {}, "Command plugin:window|create not allowed by ACL"),
            ("plugin:fs|read_file", {}, "Command plugin:fs|read_file not allowed by ACL"),
            # A handler's own error and the dispatcher's reach the page as their plain text.
            ("get_business", {"business_id": 999}, "not found"),
            ("get_business", {},
             "invalid args `business_id` for command `get_business`: "
             "command get_business missing required key business_id"),
        ]
        for command, args, text in cases:
            check_equal(app.invoke(command, args), ["err", text], command)


def the_bridge_cannot_be_replaced():
    with harness.program() as app:
        still = app.driver.execute_script(
            """
            const before = window.__TALLYVANE__;
            try { window.__TALLYVANE__ = {}; } catch (error) {}
            try { window.__TALLYVANE__.invoke = () => null; } catch (error) {}
            return window.__TALLYVANE__ === before && typeof before.invoke === "function"
                && Object.isFrozen(before);
            """
        )
        check(still, "the page replaced its bridge")


def back_end_events_reach_listeners():
    with harness.program() as app:
        received = app.driver.execute_async_script(
            """
            const done = arguments[0];
            const bridge = window.__TALLYVANE__;
            const seen = [];
            (async () => {
              const id = await bridge.listen("data-changed", (event) => seen.push(event));
              const other = await bridge.listen("backup-completed", (event) => seen.push(event));
              await bridge.invoke("plugin:automation|emit", {event: "data-changed", payload: "recurring"});
              const deadline = Date.now() + 5000;
              while (seen.length === 0 && Date.now() < deadline)
                await new Promise((resolve) => setTimeout(resolve, 50));
              await bridge.unlisten("data-changed", id);
              await bridge.invoke("plugin:automation|emit", {event: "data-changed", payload: "again"});
              await new Promise((resolve) => setTimeout(resolve, 500));
              done({seen, id, other});
            })().catch((error) => done({error: String(error)}));
            """
        )
        check("error" not in received, f"listening failed: {received}")
        check_equal(len(received["seen"]), 1, "events received before and after unlisten")
        event = received["seen"][0]
        check_equal(event["event"], "data-changed", "event name")
        check_equal(event["payload"], "recurring", "payload")
        check_equal(event["id"], received["id"], "event id")

        # A reload drops the old page's subscriptions: the new page numbers its
        # handlers from 1 again, so a leftover one would reach a new handler.
        app.driver.execute_async_script(
            """
            const done = arguments[0];
            window.__TALLYVANE__.listen("data-changed", () => {}).then(done, done);
            """
        )
        app.driver.refresh()
        app.wait_for("return typeof window.__TALLYVANE__ === 'object'")
        after = app.driver.execute_async_script(
            """
            const done = arguments[0];
            const bridge = window.__TALLYVANE__;
            const seen = [];
            (async () => {
              for (const index of [0, 1, 2, 3])
                await bridge.listen("data-changed", () => seen.push(index));
              await bridge.invoke("plugin:automation|emit", {event: "data-changed", payload: null});
              const deadline = Date.now() + 5000;
              while (seen.length < 4 && Date.now() < deadline)
                await new Promise((resolve) => setTimeout(resolve, 50));
              // Room for a stray fifth delivery to arrive.
              await new Promise((resolve) => setTimeout(resolve, 300));
              done(seen.sort());
            })().catch((error) => done(String(error)));
            """
        )
        check_equal(after, [0, 1, 2, 3], "deliveries after a reload")


def scripted_dialogs_answer_in_order():
    answers = ["/tmp/customers.csv", None, "/srv/backups", "/tmp/INV-0001.pdf", True, False]
    with harness.program({"TALLYVANE_TEST_DIALOGS": json.dumps(answers)}) as app:
        csv = {"options": {"multiple": False, "filters": [{"name": "CSV", "extensions": ["csv"]}]}}
        check_equal(app.invoke("plugin:dialog|open", csv), ["ok", "/tmp/customers.csv"], "open")
        check_equal(app.invoke("plugin:dialog|open", csv), ["ok", None], "cancelled open")
        folder = {"options": {"multiple": False, "directory": True}}
        check_equal(app.invoke("plugin:dialog|open", folder), ["ok", "/srv/backups"], "folder")
        save = {"options": {"defaultPath": "INV-0001.pdf", "filters": [{"name": "PDF", "extensions": ["pdf"]}]}}
        check_equal(app.invoke("plugin:dialog|save", save), ["ok", "/tmp/INV-0001.pdf"], "save")
        bad = app.invoke("plugin:dialog|open", {"options": {"filters": "csv"}})
        check_equal(bad, ["err", "Invalid dialog options: filters must be a list"], "bad options")
        # The page's confirm is the native OK/Cancel dialog and answers with a promise.
        confirms = app.driver.execute_async_script(
            """
            const done = arguments[0];
            const first = window.confirm("Delete this customer?");
            const isPromise = first instanceof Promise;
            Promise.all([first, window.confirm("Really?")]).then(
              (answers) => done([isPromise, ...answers]), (error) => done(String(error)));
            """
        )
        check_equal(confirms, [True, True, False], "confirm answers")


def a_click_waits_for_what_lies_over_the_button():
    """A notice over a button for a moment delays the harness's click; it never fails it,
    and the button is pressed once."""
    with harness.program() as app:
        app.driver.execute_script("""
            window.presses = 0;
            const button = document.createElement("button");
            button.textContent = "Covered for a moment";
            button.onclick = () => { window.presses += 1; };
            button.style.cssText = "position:fixed;left:10px;top:10px;z-index:9998";
            const cover = document.createElement("div");
            cover.style.cssText = "position:fixed;inset:0;z-index:9999";
            document.body.append(button, cover);
            setTimeout(() => cover.remove(), 1500);""")
        harness.click_button(app, "Covered for a moment", exact=True)
        eventually_equal(lambda: app.driver.execute_script("return window.presses"), 1,
                         "the presses")


def navigation_away_is_refused():
    with harness.program() as app:
        driver = app.driver
        # A navigation that went through, however late, takes this document with it.
        driver.execute_script("window.__stayed = true;")
        for target in ["file:///etc/hostname", "https://example.invalid/", "http://localhost:1420/",
                       "data:text/html,<p>x</p>", "about:blank"]:
            driver.execute_script("location.href = arguments[0];", target)
            time.sleep(0.4)
            check_equal(page_address(driver), harness.PAGE, f"address after going to {target}")
        opened = driver.execute_script("return window.open('https://example.invalid/') === null;")
        check(opened, "window.open gave a window")
        check_equal(len(driver.window_handles), 1, "windows")
        check(driver.execute_script("return typeof window.__TALLYVANE__.invoke === 'function'"),
              "the bridge is gone")
        check(driver.execute_script("return window.__stayed === true"), "the page was replaced")


def restart_starts_the_program_again():
    with harness.program() as app:
        before = harness.programs_in(app.sandbox)
        check_equal(len(before), 1, "programs before the restart")
        # The program ends under the driver's feet, so the call itself may fail.
        with contextlib.suppress(WebDriverException):
            app.driver.execute_script("window.__TALLYVANE__.invoke('plugin:process|restart');")
        deadline = time.monotonic() + 20
        after = before
        while time.monotonic() < deadline and (after == before or not after):
            time.sleep(0.2)
            after = harness.programs_in(app.sandbox)
        check(after and before[0] not in after, f"no new program: before {before}, after {after}")
        for pid in after:
            os.kill(pid, 15)


def bad_database_stops_start_up():
    with harness.bare_display() as sandbox:
        sandbox.data_dir.mkdir(parents=True)
        (sandbox.data_dir / "tallyvane.db").write_bytes(b"this is not a database file\n" * 200)
        run = subprocess.run([str(harness.program_path())], env=sandbox.env, capture_output=True,
                             text=True, timeout=60)
        check_equal(run.returncode, 101, f"exit status (stderr: {run.stderr!r})")
        parts = ["Failed to setup app: ", "error encountered during setup hook: ",
                 "Could not open database: ", "database error: "]
        position = 0
        for part in parts:
            found = run.stderr.find(part, position)
            check(found >= 0, f"{part!r} missing in order from {run.stderr!r}")
            position = found + len(part)


def no_display_stops_start_up():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    run = subprocess.run([str(harness.program_path())], env=env, capture_output=True, text=True,
                         timeout=60)
    check_equal(run.returncode, 101, "exit status")
    check(run.stderr.startswith("error while running Tallyvane"), f"stderr: {run.stderr!r}")


def fresh_start_shows_the_window():
    with harness.program() as app:
        app.wait_for("return document.querySelector('#root').children.length > 0 "
                     "&& !document.querySelector('[role=status]')")
        text = app.driver.execute_script("return document.body.innerText")
        check("couldn't start" not in text, f"a fresh start shows the failure screen: {text!r}")
        # Screenshots taken in the first moments can show an older frame.
        time.sleep(2)
        path = harness.artifacts_dir() / "window.png"
        app.driver.save_screenshot(str(path))
        check(path.stat().st_size > 2000, "the screenshot is empty")
        print(f"screenshot: {path}")


def start_and_quit_leave_the_temporary_folder_as_found():
    # Every start once left the document fonts behind in the temporary folder.
    folder = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-e2e-tmpdir-"))
    try:
        (folder / "kept.txt").write_text("kept\n")
        before = sorted(os.listdir(folder))
        with harness.program({"TMPDIR": str(folder)}) as app:
            sandbox = app.sandbox
            for pid in harness.programs_in(sandbox):
                environ = pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
                check(f"TMPDIR={folder}".encode() in environ, "the program has another TMPDIR")
            business = harness.ok(app, "create_business", {
                "input": {"name": "Shop", "currency": "EUR"}, "apply_preset": False})
            # A preview lays out text, which loads the fonts.
            preview = harness.ok(app, "preview_theme", {"business_id": business, "config": {}})
            check(preview, "the preview is empty")
        harness.eventually(lambda: harness.programs_in(sandbox), lambda pids: not pids,
                           "the program ends")
        check_equal(sorted(os.listdir(folder)), before, "the temporary folder after a start and quit")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


CASES = [
    window_opens_centred_and_refuses_to_shrink,
    page_is_served_from_memory_under_the_policy,
    style_sheet_switches_tokens_and_limits_selection,
    reference_data_keeps_its_key_order,
    long_replies_arrive_whole,
    refused_commands_say_why,
    the_bridge_cannot_be_replaced,
    back_end_events_reach_listeners,
    scripted_dialogs_answer_in_order,
    a_click_waits_for_what_lies_over_the_button,
    navigation_away_is_refused,
    restart_starts_the_program_again,
    bad_database_stops_start_up,
    no_display_stops_start_up,
    fresh_start_shows_the_window,
    start_and_quit_leave_the_temporary_folder_as_found,
]


if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
