"""Runs the real program in its own X display under WebKitWebDriver.

Each session gets a fresh Xvfb display, a fresh data folder and fresh XDG
folders, so tests can run side by side (ctest -j).
"""
import contextlib
import faulthandler
import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import (ElementClickInterceptedException,
                                        StaleElementReferenceException)
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.common.options import ArgOptions
from selenium.webdriver.remote.remote_connection import RemoteConnection

PRODUCT = "tallyvane"
PAGE = "tallyvane://localhost/index.html"


def program_path():
    return pathlib.Path(os.environ["TALLYVANE_PROGRAM"]).resolve()


def artifacts_dir():
    folder = pathlib.Path(os.environ.get("TALLYVANE_E2E_ARTIFACTS", tempfile.gettempdir()))
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def eventually(read, accept, what, timeout=15):
    """Polls `read` until `accept` holds for its value: the page changes after renders and calls."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            value = read()
        except StaleElementReferenceException as error:
            # A render replaced the element between finding it and reading it: look again.
            value = error
        if not isinstance(value, StaleElementReferenceException) and accept(value):
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: gave up waiting, last saw {value!r}")
        time.sleep(0.1)


def eventually_equal(read, expected, what):
    eventually(read, lambda value: value == expected, f"{what}: expected {expected!r}")


def stays(read, accept, what, duration=1.5):
    """Polls `read` for `duration` seconds: `accept` must hold for every value it gives.

    What must not happen can only be watched for a while; one look after a pause would
    miss a change that comes late."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        value = read()
        check(accept(value), f"{what}: saw {value!r}")
        time.sleep(0.1)


class Display:
    """A private Xvfb server; the display number comes from Xvfb itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_end,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Sandbox:
    """A data folder and private XDG folders for one run of the program."""

    def __init__(self, display):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-e2e-"))
        self.data_dir = self.root / "data"
        self.env = dict(os.environ)
        self.env.update(
            DISPLAY=display.name,
            TALLYVANE_DATA_DIR=str(self.data_dir),
            XDG_DATA_HOME=str(self.root / "xdg-data"),
            XDG_CACHE_HOME=str(self.root / "xdg-cache"),
            XDG_CONFIG_HOME=str(self.root / "xdg-config"),
            XDG_RUNTIME_DIR=str(self.root / "xdg-runtime"),
            NO_AT_BRIDGE="1",
            GTK_A11Y="none",
        )
        (self.root / "xdg-runtime").mkdir(mode=0o700)
        # A private session bus: no test reaches a real desktop's bus, and none
        # leaves an auto-launched bus behind.
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1",
             f"--address=unix:path={self.root / 'xdg-runtime' / 'bus'}"],
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            text=True,
        )
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()

    def close(self):
        self.bus.terminate()
        try:
            self.bus.wait(5)
        except subprocess.TimeoutExpired:
            self.bus.kill()
        # The program and its web processes can still be on their way out when the session
        # has ended, and one that writes its cache then makes the folder again: wait until
        # every process of this sandbox is gone, then remove it.
        deadline = time.monotonic() + 15
        while processes_in(self) and time.monotonic() < deadline:
            time.sleep(0.1)
        for pid in processes_in(self):
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(self.root, ignore_errors=True)


def processes_in(sandbox):
    """The ids of the processes, whatever they run, started with this sandbox's data folder."""
    marker = f"TALLYVANE_DATA_DIR={sandbox.data_dir}".encode()
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        with contextlib.suppress(OSError):
            if marker in (entry / "environ").read_bytes().split(b"\0"):
                pids.append(int(entry.name))
    return pids


def programs_in(sandbox):
    """The ids of the running programs that use this sandbox's data folder."""
    marker = f"TALLYVANE_DATA_DIR={sandbox.data_dir}".encode()
    pids = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.readlink(entry / "exe") != str(program_path()):
                continue
            if marker in (entry / "environ").read_bytes().split(b"\0"):
                pids.append(int(entry.name))
        except OSError:
            continue
    return pids


class Session:
    """The program driven through WebDriver."""

    def __init__(self, display, sandbox):
        self.sandbox = sandbox
        self.port = free_port()
        self.driver_log = open(sandbox.root / "webdriver.log", "w")
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"],
            env=sandbox.env,
            stdout=self.driver_log,
            stderr=subprocess.STDOUT,
        )
        self.driver = None
        try:
            self._wait_for_port()
            options = ArgOptions()
            options.set_capability("browserName", PRODUCT)
            options.set_capability(
                "webkitgtk:browserOptions", {"binary": str(program_path()), "args": ["--automation"]}
            )
            self.driver = webdriver.Remote(
                command_executor=f"http://127.0.0.1:{self.port}", options=options)
            self.driver.set_script_timeout(20)
        except Exception:
            self.close()
            for pid in programs_in(sandbox):
                with contextlib.suppress(OSError):
                    os.kill(pid, signal.SIGKILL)
            raise

    def _wait_for_port(self):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            # A driver that exits could not take the port, which another run then
            # holds: never talk to someone else's driver.
            if self.driver_process.poll() is not None:
                raise RuntimeError(f"WebKitWebDriver exited with {self.driver_process.returncode}")
            with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", self.port), 0.2):
                if self.driver_process.poll() is None:
                    return
            time.sleep(0.05)
        raise RuntimeError("WebKitWebDriver did not start")

    def close(self):
        if self.driver:
            with contextlib.suppress(Exception):
                self.driver.quit()
        self.driver_process.terminate()
        try:
            self.driver_process.wait(5)
        except subprocess.TimeoutExpired:
            self.driver_process.kill()
        self.driver_log.close()

    def invoke(self, command, args=None):
        """Calls a command through the page's bridge: ("ok", result) or ("err", text)."""
        return self.driver.execute_async_script(
            """
            const [command, args, done] = arguments;
            window.__TALLYVANE__.invoke(command, args).then(
              (value) => done(["ok", value]),
              (error) => done(["err", error]));
            """,
            command,
            args if args is not None else {},
        )

    def wait_for(self, script, timeout=15):
        return eventually(lambda: self.driver.execute_script(script), bool,
                          f"timed out waiting for: {script}", timeout)


# Selenium waits for WebKitWebDriver's answers without end by default: a request
# that is never answered must fail with a traceback, not hang the run.
RemoteConnection.set_timeout(40)


def start_session(extra_env, prepare=None):
    """A display, sandbox and WebDriver session; a session that cannot start is tried once more.
    `prepare` is given the sandbox before the program starts in it."""
    for attempt in (1, 2):
        display = Display()
        sandbox = Sandbox(display)
        sandbox.env.update(extra_env or {})
        try:
            if prepare:
                prepare(sandbox)
            return display, sandbox, Session(display, sandbox)
        except Exception as error:
            sandbox.close()
            display.close()
            if attempt == 2:
                raise
            print(f"the WebDriver session did not start ({error!r}); trying again", file=sys.stderr)


# The program loads its page on its own; a session can begin before that load
# has finished, so every case starts once the page and its bridge are there.
PAGE_READY = (
    f"return location.href.split('#')[0] === {PAGE!r} && document.readyState === 'complete' "
    "&& typeof window.__TALLYVANE__ === 'object'"
)


@contextlib.contextmanager
def program(extra_env=None, prepare=None):
    display, sandbox, session = start_session(extra_env, prepare)
    try:
        session.wait_for(PAGE_READY)
        yield session
    finally:
        session.close()
        sandbox.close()
        display.close()


SUPPORT_DIR = pathlib.Path(__file__).resolve().parent.parent / "support"


def stop_by_closing_input(process):
    """Ends a test helper that stops when its standard input closes; kills one that does not."""
    process.stdin.close()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


@contextlib.contextmanager
def keyring_session(mode="unlocked"):
    """A private gnome-keyring on a session bus of its own (tests/support/keyring-session.sh):
    gives the environment that points a program at it. Any case whose program reaches the
    SMTP password runs in one, never on a bus that could find the user's own keyring."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-keyring-"))
    session = subprocess.Popen(["bash", str(SUPPORT_DIR / "keyring-session.sh"), str(folder), mode],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        line = session.stdout.readline().strip()
        check(line.startswith("DBUS_SESSION_BUS_ADDRESS="),
              f"the keyring session did not start: {line!r}")
        yield {"DBUS_SESSION_BUS_ADDRESS": line.split("=", 1)[1]}
    finally:
        stop_by_closing_input(session)
        shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def smtp_server(mailbox, *options):
    """A real SMTP server on 127.0.0.1 (tests/support/smtp_server.py) that keeps every message
    it takes in `mailbox` as message-N.eml with its envelope in message-N.json; gives its port.
    `options` are the server's own (--user NAME --password SECRET, --security ...)."""
    server = subprocess.Popen(
        ["/usr/bin/python3", str(SUPPORT_DIR / "smtp_server.py"), "--dir", str(mailbox), *options],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        line = server.stdout.readline().strip()
        check(line.startswith("port="), f"the SMTP server did not start: {line!r}")
        yield int(line.split("=", 1)[1])
    finally:
        stop_by_closing_input(server)


def mailed(mailbox, number=1):
    """The `number`th message the SMTP server took and its envelope, once both are written."""
    message, envelope = mailbox / f"message-{number}.eml", mailbox / f"message-{number}.json"
    eventually(lambda: message.exists() and envelope.exists(), bool,
               f"message {number} at the SMTP server")
    return message.read_bytes(), json.loads(envelope.read_text())


@contextlib.contextmanager
def bare_display():
    """A display and a sandbox without WebDriver, for runs that end on their own."""
    display = Display()
    sandbox = Sandbox(display)
    try:
        yield sandbox
    finally:
        sandbox.close()
        display.close()


# Page helpers the scripts share: they act on the page as a user would, and wait for it.


def tv_cmd(sandbox, command, args):
    """Runs one command with tv-cmd on the sandbox's data folder, as before the program starts."""
    done = subprocess.run(
        [str(program_path().parent / "tv-cmd"), "--data-dir", str(sandbox.data_dir), command,
         json.dumps(args)], env=sandbox.env, capture_output=True, text=True, timeout=30)
    check(done.returncode == 0, f"tv-cmd {command} failed: {done.stdout}{done.stderr}")
    return json.loads(done.stdout)


def ok(app, command, args=None):
    status, value = app.invoke(command, args)
    check(status == "ok", f"{command} failed: {value}")
    return value


def page_ready(app):
    app.wait_for("return document.querySelector('#root').children.length > 0 "
                 "&& !document.querySelector('[role=status]')")


def reload_page(app, timeout=240):
    """Reloads the page at the dashboard and waits for the new page: until the reload
    lands, the old one is still there and would pass for it."""
    app.driver.execute_script("window.__beforeReload = true; location.hash = '#/'; location.reload()")
    app.wait_for("return window.__beforeReload === undefined", timeout)
    page_ready(app)
    app.wait_for("return !!document.querySelector('aside')", timeout)


def wait_for_text(app, text, timeout=15):
    app.wait_for(f"return document.body.innerText.includes({text!r})", timeout)


def location_hash(app):
    return app.driver.execute_script("return location.hash")


def click_when_clear(find, what):
    """Clicks the element `find` gives, once there is one and nothing lies over it: on a busy
    machine a notice in the corner, or a screen on its way out, covers it for a while.
    A click that WebDriver refuses for that reason never reached the page."""
    def attempt():
        element = find()
        if element is None:
            return "none yet"
        try:
            element.click()
        except ElementClickInterceptedException as error:
            return error
        return None
    eventually(attempt, lambda outcome: outcome is None, what)


def click_button(app, text, exact=False):
    """Clicks the enabled button whose visible text holds `text` (is `text`, when `exact`),
    once there is one."""
    click_when_clear(lambda: app.driver.execute_script(
        "const [text, exact] = arguments;"
        "return [...document.querySelectorAll('button')].find((button) => !button.disabled"
        " && (exact ? button.innerText.trim() === text : button.innerText.includes(text)))"
        " || null", text, exact), f"no enabled button {text!r} to click")


def choose(app, label_text, value):
    """Picks an option of the select under the field label `label_text`, as a user would."""
    changed = app.driver.execute_script(
        """
        const [labelText, value] = arguments;
        const label = [...document.querySelectorAll("label")]
          .find((element) => element.innerText.startsWith(labelText));
        const select = label && label.control;
        if (!select) return false;
        select.value = value;
        select.dispatchEvent(new Event("change", {bubbles: true}));
        return select.value === value;
        """,
        label_text,
        value,
    )
    check(changed, f"no option {value!r} under {label_text!r}")


def labelled(app, label_text):
    """The control that the field label `label_text` names, once there is one: the label
    reading exactly so (a required field's " *" aside), else the first that starts so."""
    return eventually(lambda: app.driver.execute_script(
        "const labels = [...document.querySelectorAll('label')];"
        "const text = (element) => element.innerText.replace(/ \\*$/, '').trim();"
        "const label = labels.find((element) => text(element) === arguments[0])"
        " || labels.find((element) => element.innerText.startsWith(arguments[0]));"
        "return (label && label.control) || null", label_text),
        lambda found: found is not None, f"no field {label_text!r}")


def type_into(app, label_text, text):
    field = labelled(app, label_text)
    field.clear()
    field.send_keys(text)


def retype(field, text):
    """Replaces what a field holds as a user would: clear() alone is not heard by the page."""
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys(text)


def line_field(app, row, label):
    """The control labelled `label` in line row `row` (from 0) of the editor."""
    return eventually(lambda: app.driver.execute_script(
        "const rows = document.querySelectorAll('[data-testid=line-row]');"
        "return rows[arguments[0]] ? rows[arguments[0]].querySelector("
        "`[aria-label=\"${arguments[1]}\"]`) : null", row, label),
        lambda found: found is not None, f"no {label!r} in line {row}")


def screenshot(app, name):
    # A screenshot taken soon after start or after a change can show an older frame: let the
    # page draw two more frames, then keep taking them until two in a row, half a second
    # apart, agree.
    app.driver.execute_async_script(
        "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done))")
    previous = None
    for _ in range(16):
        shot = app.driver.get_screenshot_as_png()
        if shot == previous:
            break
        previous = shot
        time.sleep(0.5)
    path = artifacts_dir() / name
    path.write_bytes(previous)
    check(path.stat().st_size > 2000, f"the screenshot {name} is empty")
    print(f"screenshot: {path}")


def reload_settings(app, **settings):
    """Stores application-wide settings and lets the page pick them up as after a back-end change."""
    for key, value in settings.items():
        ok(app, "set_app_setting", {"key": key, "value": value})
    ok(app, "plugin:automation|emit", {"event": "data-changed", "payload": "recurring"})


def open_dashboard(app, name):
    """After the business `name` was created behind the page's back, leaves onboarding for the frame."""
    reload_settings(app)
    # Until the page has fetched the new business, the onboarding rule sends it back
    # to onboarding, and a frame drawn from the old data can show for a moment: keep
    # asking for the dashboard until the frame shows that business. The rule's move
    # sets the address at once but reaches the screen a moment later, so a frame under
    # another address is still on its way out.
    eventually(lambda: app.driver.execute_script(
        "const switcher = document.querySelector('aside [data-testid=business-switcher]');"
        "if (switcher && location.hash === '#/' && switcher.innerText.trim() === arguments[0])"
        "  return true;"
        "if (location.hash !== '#/') location.hash = '#/';"
        "return false;", name), bool, f"the frame with {name!r} after leaving onboarding")


def create_business_directly(app, name, country="US", **extra):
    """Creates the business `name` with its country's preset (and any `extra` members of
    its input) and makes it the active one."""
    ref = ok(app, "reference_data")
    preset = next(p for p in ref["presets"] if p["code"] == country)
    business_id = ok(app, "create_business", {
        "input": {"name": name, "country": country, "currency": preset["currency"],
                  "locale": preset["locale"], "tax_id_label": preset["tax_id_label"], **extra},
        "apply_preset": True,
    })
    ok(app, "set_app_setting", {"key": "active_business_id", "value": business_id})
    return business_id


def click_menu_item(app, text):
    item = app.driver.execute_script(
        "return [...document.querySelectorAll('[role=menuitem]')]"
        ".find((item) => item.innerText.trim() === arguments[0]) || null", text)
    check(item is not None, f"no menu item {text!r}")
    item.click()


def screenshots(app, name):
    """`name`-light.png and `name`-dark.png of what is on view; the page is left light."""
    screenshot(app, f"{name}-light.png")
    reload_settings(app, appearance="dark")
    app.wait_for("return document.documentElement.classList.contains('dark')")
    screenshot(app, f"{name}-dark.png")
    reload_settings(app, appearance="light")
    app.wait_for("return !document.documentElement.classList.contains('dark')")


def wait_dialog(app, title):
    """Waits for an open dialog whose text holds `title`."""
    app.wait_for("const dialog = document.querySelector('[role=dialog]');"
                 f"return !!dialog && dialog.innerText.includes({title!r})")


def wait_dialog_closed(app):
    app.wait_for("return !document.querySelector('[role=dialog]')")


def dialog_button(app, text):
    """Clicks the enabled button of the open dialog whose text is `text`."""
    click_when_clear(lambda: app.driver.execute_script(
        "const dialog = document.querySelector('[role=dialog]');"
        "return dialog && [...dialog.querySelectorAll('button')]"
        ".find((b) => b.innerText.trim() === arguments[0] && !b.disabled) || null", text),
        f"no enabled dialog button {text!r} to click")


def open_more_menu(app):
    """Opens the screen's More actions menu, once there is one.

    A press that lands while the screen renders again can be lost, so the button is
    pressed again while the menu is neither open nor opening."""
    def press_until_open():
        if app.driver.execute_script("return document.querySelectorAll('[role=menuitem]').length > 0"):
            return True
        button = app.driver.execute_script(
            "return document.querySelector('button[aria-label=\"More actions\"]')")
        if button is None or button.get_attribute("aria-expanded") == "true":
            return False
        app.driver.execute_script("arguments[0].scrollIntoView()", button)
        button.click()
        return False

    eventually(press_until_open, bool, "the More actions menu")


def heading(app):
    """The screen's title; "" while the screen has none yet (between routes)."""
    return app.driver.execute_script(
        "const h = document.querySelector('#main-scroll h1'); return h ? h.innerText.trim() : ''")


# Whether the screen on view is the address's: a route changes in a transition, so after
# a step back or a click the screen before stays on view (an editor's table of lines is
# rows too) until the new one can be shown.
SCREEN_OF_ADDRESS = ("const shown = document.querySelector('#main-scroll [data-route]');"
                     "const address = location.hash.slice(1).split('?')[0] || '/';"
                     "const current = !shown || shown.dataset.route === address;")


def go(app, path):
    """Moves the page to the route `path`, as a link would, and waits for its screen: the
    screen before it stays on view until the new one can be shown."""
    app.driver.execute_script("location.hash = arguments[0]", path)
    app.wait_for(f"return location.hash === {'#' + path!r}")
    app.wait_for(SCREEN_OF_ADDRESS + "return !!shown && current")


def table_rows(app, scope="#main-scroll"):
    """The cell texts of every body row of the tables under `scope`; none while the screen
    on view is still the one before the address's."""
    return app.driver.execute_script(
        SCREEN_OF_ADDRESS + "return current ? [...document.querySelectorAll(arguments[0] +"
        " ' tbody tr')].map((row) => [...row.cells].map((cell) => cell.innerText.trim())) : []",
        scope)


def click_row(app, text, scope="#main-scroll"):
    """Clicks the first table row under `scope` whose text holds `text`, once there is one
    on the address's screen.

    WebDriver clicks a row's first cell: it counts a row itself as not interactable."""
    click_when_clear(lambda: app.driver.execute_script(
        SCREEN_OF_ADDRESS + "const row = current && [...document.querySelectorAll(arguments[0] +"
        " ' tbody tr')].find((row) => row.innerText.includes(arguments[1]));"
        "return row ? row.cells[0] : null", scope, text), f"no row with {text!r} to click")


def set_field(app, field, value):
    """Sets an input's value the way the page hears it: React listens to input events.
    `field` is the input itself or a selector of it."""
    app.driver.execute_script(
        "const field = typeof arguments[0] === 'string'"
        " ? document.querySelector(arguments[0]) : arguments[0];"
        "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set"
        ".call(field, arguments[1]);"
        "field.dispatchEvent(new Event('input', {bubbles: true}));", field, value)


def set_date(app, label, value):
    """Sets the screen's date field named `label`."""
    set_field(app, f"#main-scroll input[aria-label={label!r}]", value)


# What a case's clean-up may take after its limit before the watchdog ends the process: a
# clean-up that works ends within seconds, and 150 s + 25 s stay inside CTest's 180 s.
CLEAN_UP_LIMIT = 25


def run_cases(case_list, argv, usage):
    """Runs the one case named on the command line; --list names them all for CTest."""
    cases = {case.__name__: case for case in case_list}
    if argv == ["--list"]:
        print("\n".join(cases))
        return 0
    if len(argv) != 1 or argv[0] not in cases:
        print(usage, file=sys.stderr)
        return 2
    # A case that hangs says where and then fails, before CTest's time limit kills it silently:
    # raised in the case, the failure unwinds it, so its program, display and folders go too.
    # The stacks are written from the alarm's handler, which holds the interpreter: a
    # watchdog thread reads them without it, and one that fires while the failure unwinds
    # them reads freed frames and crashes the process, leaving everything running.
    limit = float(os.environ.get("TALLYVANE_E2E_CASE_LIMIT", "150"))

    def out_of_time(signum, frame):
        print(f"{argv[0]}: out of time after {limit:g} s, where every thread was:",
              file=sys.stderr, flush=True)
        faulthandler.dump_traceback(all_threads=True)
        raise TimeoutError(f"{argv[0]} did not end within {limit:g} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.setitimer(signal.ITIMER_REAL, limit)
    # Only a case whose clean-up hangs too meets the watchdog: it ends the process before
    # CTest does, with the stacks of the clean-up.
    faulthandler.dump_traceback_later(limit + CLEAN_UP_LIMIT, exit=True)
    try:
        cases[argv[0]]()
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        faulthandler.cancel_dump_traceback_later()
    print(f"{argv[0]}: passed")
    return 0
