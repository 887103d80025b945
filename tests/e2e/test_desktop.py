#!/usr/bin/python3
"""End-to-end tests of the desktop services: links and folders handed to the
desktop's handlers, and the signed self-update from a local server.

    test_desktop.py --list     names every case
    test_desktop.py CASE       runs one case; exit status 0 when it passed
"""
import base64
import contextlib
import http.server
import io
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading

import harness
from harness import check, check_equal, eventually

NO_RELEASE = "Could not fetch a valid release JSON from the remote"


@contextlib.contextmanager
def folder():
    path = pathlib.Path(tempfile.mkdtemp(prefix="tallyvane-e2e-desktop-"))
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def recorder(path, record):
    """A stand-in program that writes its arguments, one per line, to `record`."""
    path.write_text(f'#!/bin/sh\nfor a in "$@"; do echo "$a"; done >> {record}\n')
    path.chmod(0o755)
    return path


def desktop_handlers(root):
    """XDG folders whose default handler for links and folders is a recorder."""
    record = root / "opened.txt"
    program = recorder(root / "open-recorder", record)
    apps = root / "data" / "applications"
    apps.mkdir(parents=True)
    (apps / "recorder.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\n"
        f"Exec={program} %u\n"
        "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n")
    config = root / "config"
    config.mkdir()
    (config / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n"
        "x-scheme-handler/mailto=recorder.desktop\ninode/directory=recorder.desktop\n")
    env = {"XDG_DATA_HOME": str(root / "data"), "XDG_CONFIG_HOME": str(config),
           "XDG_DATA_DIRS": f"{root / 'data'}:/usr/local/share:/usr/share"}
    return env, record


def opened(record):
    return record.read_text().splitlines() if record.exists() else []


def links_and_the_data_folder_reach_the_default_handler():
    with folder() as root:
        env, record = desktop_handlers(root)
        with harness.program(env) as app:
            for refused in ["http://example.org", "HTTPS://example.org", " https://x", "file:///etc"]:
                check_equal(app.invoke("open_url", {"url": refused}),
                            ["err", "Only https links can be opened"], refused)
            check_equal(app.invoke("open_url", {"url": "https://example.org/help?q=1"}),
                        ["ok", None], "https link")
            mail = "mailto:help@example.org?subject=Hi&body=There"
            check_equal(app.invoke("open_url", {"url": mail}), ["ok", None], "mailto link")
            eventually(lambda: opened(record), lambda seen: len(seen) >= 2, "links opened")
            check_equal(app.invoke("open_data_folder"), ["ok", None], "data folder")
            # GIO hands a local folder to the handler as its path.
            data_folder = str(pathlib.Path(app.sandbox.data_dir).resolve())
            seen = eventually(lambda: opened(record), lambda seen: len(seen) >= 3, "folder opened")
            check_equal(sorted(seen), sorted(["https://example.org/help?q=1", mail, data_folder]),
                        "what the handler was given")


class Releases:
    """A local HTTP server for the update manifest and packages, in this process."""

    def __init__(self, root):
        self.root = root
        handler = lambda *a: http.server.SimpleHTTPRequestHandler(*a, directory=str(root))
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, name):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{name}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def key_pair(root, name):
    subprocess.run(["minisign", "-G", "-W", "-p", str(root / f"{name}.pub"), "-s",
                    str(root / f"{name}.sec")], check=True, capture_output=True)
    return base64.b64encode((root / f"{name}.pub").read_bytes()).decode()


def signed(root, package, key):
    subprocess.run(["minisign", "-S", "-s", str(root / f"{key}.sec"), "-m", str(package)],
                   check=True, capture_output=True)
    return base64.b64encode(pathlib.Path(f"{package}.minisig").read_bytes()).decode()


def tarball(path, image_bytes):
    with tarfile.open(path, "w:gz") as tar:
        info = tarfile.TarInfo("Tallyvane.AppImage")
        info.size = len(image_bytes)
        info.mode = 0o755
        tar.addfile(info, io.BytesIO(image_bytes))


def closed_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def a_check_on_a_closed_port_fails_with_its_text():
    with folder() as root:
        pubkey = key_pair(root, "ours")
        updater = json.dumps({"endpoint": f"http://127.0.0.1:{closed_port()}/latest.json",
                              "pubkey": pubkey})
        with harness.program({"TALLYVANE_TEST_UPDATER": updater}) as app:
            check_equal(app.invoke("plugin:updater|check"), ["err", NO_RELEASE], "check")


def updates(root, package_key):
    """The manifest of 1.2.0, its package signed with `package_key`, and a running image."""
    site = root / "site"
    site.mkdir()
    releases = Releases(site)
    pubkey = key_pair(root, "ours")
    key_pair(root, "other")
    record = root / "restarted.txt"
    new_image = f'#!/bin/sh\nfor a in "$@"; do echo "$a"; done >> {record}\n'.encode()
    tarball(site / "Tallyvane.AppImage.tar.gz", new_image)
    signature = signed(root, site / "Tallyvane.AppImage.tar.gz", package_key)
    (site / "latest.json").write_text(json.dumps({
        "version": "1.2.0", "notes": "Faster", "pub_date": "2026-03-07T09:00:00Z",
        "platforms": {"linux-x86_64": {"url": releases.url("Tallyvane.AppImage.tar.gz"),
                                       "signature": signature}}}))
    image = root / "Tallyvane.AppImage"
    image.write_bytes(b"\x7fELF the running image")
    image.chmod(0o755)
    # The runtime's variables and its FUSE mount of the image on the program's folder.
    appdir = harness.program_path().parent
    mounts = root / "mountinfo"
    mounts.write_text(f"1200 28 0:71 / {str(appdir).replace(' ', chr(92) + '040')} ro,nosuid - "
                      "fuse.Tallyvane.AppImage Tallyvane.AppImage ro\n")
    env = {"TALLYVANE_TEST_UPDATER": json.dumps({"endpoint": releases.url("latest.json"),
                                                 "pubkey": pubkey, "mounts": str(mounts)}),
           "APPIMAGE": str(image), "APPDIR": str(appdir)}
    return releases, env, image, new_image, record


def another_keys_package_is_refused_and_the_image_kept():
    with folder() as root:
        releases, env, image, _, _ = updates(root, "other")
        try:
            with harness.program(env) as app:
                status, update = app.invoke("plugin:updater|check")
                check_equal((status, update["version"], update["currentVersion"]),
                            ("ok", "1.2.0", "1.0.1"), "check")
                check_equal(app.invoke("plugin:updater|download_and_install", {"rid": update["rid"]}),
                            ["err", "The signature was created with a different key than the one provided"],
                            "install")
                check_equal(image.read_bytes(), b"\x7fELF the running image", "image")
        finally:
            releases.close()


def a_good_package_replaces_the_image_and_restart_starts_it():
    with folder() as root:
        releases, env, image, new_image, record = updates(root, "ours")
        try:
            with harness.program(env) as app:
                status, update = app.invoke("plugin:updater|check")
                check_equal(status, "ok", "check")
                check_equal(app.invoke("plugin:updater|download_and_install", {"rid": update["rid"]}),
                            ["ok", None], "install")
                check_equal(image.read_bytes(), new_image, "installed image")
                check_equal(oct(image.stat().st_mode & 0o777), oct(0o755), "mode kept")
                # The program ends as it restarts: the call itself gets no answer.
                with contextlib.suppress(Exception):
                    app.driver.execute_script(
                        "window.__TALLYVANE__.invoke('plugin:process|restart', {})")
                eventually(lambda: record.exists(), bool, "the new image was started")
        finally:
            releases.close()


CASES = [
    links_and_the_data_folder_reach_the_default_handler,
    a_check_on_a_closed_port_fails_with_its_text,
    another_keys_package_is_refused_and_the_image_kept,
    a_good_package_replaces_the_image_and_restart_starts_it,
]

if __name__ == "__main__":
    sys.exit(harness.run_cases(CASES, sys.argv[1:], __doc__))
