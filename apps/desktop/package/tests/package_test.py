#!/usr/bin/python3
"""Builds the Debian package from the build folder, unpacks it into a scratch root
and checks what a user's system gets: the files, their validators, the declared
libraries, and the installed program starting and calling itself a Debian package.

    package_test.py CPACK BUILD_DIR SOURCE_DIR
"""
import contextlib
import http.server
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading

APP_ID = "app.tallyvane.desktop"
PROGRAM = "tallyvane"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    check(done.returncode == 0,
          f"{' '.join(map(str, command))} exited with {done.returncode}:\n{done.stdout}{done.stderr}")
    return done.stdout


def build_package(cpack, build_dir, out):
    run(cpack, "--config", build_dir / "CPackConfig.cmake", "-B", out)
    packages = list(out.glob("*.deb"))
    check(len(packages) == 1, f"expected one package, got {packages}")
    return packages[0]


def check_control(package):
    fields = {name: run("dpkg-deb", "-f", package, name).strip()
              for name in ("Package", "Architecture", "Depends")}
    check(fields["Package"] == PROGRAM and fields["Architecture"] == "amd64", f"control: {fields}")
    depends = {entry.split()[0] for entry in fields["Depends"].split(", ")}
    # One linked by the program (found by dpkg-shlibdeps) and the ones it opens itself; libzip's
    # package is named by its soname, libzip4 in Debian 12 and libzip5 in 13.
    for needed in ("libwebkit2gtk-4.1-0", "libsecret-1-0", r"libzip\d+", "librsvg2-2"):
        check(any(re.fullmatch(needed, name) for name in depends),
              f"Depends lacks {needed}: {fields['Depends']}")


def check_files(root):
    share = root / "usr" / "share"
    expected = [
        root / "usr" / "bin" / PROGRAM,
        share / "applications" / f"{APP_ID}.desktop",
        share / "metainfo" / f"{APP_ID}.metainfo.xml",
        share / "icons" / "hicolor" / "32x32" / "apps" / f"{APP_ID}.png",
        share / "icons" / "hicolor" / "128x128" / "apps" / f"{APP_ID}.png",
        share / "icons" / "hicolor" / "128x128@2" / "apps" / f"{APP_ID}.png",
    ]
    for path in expected:
        check(path.is_file(), f"the package lacks {path.relative_to(root)}")
    check((share / PROGRAM / "package-kind").read_text() == "deb\n", "package kind")
    entry = (share / "applications" / f"{APP_ID}.desktop").read_text()
    check(f"Icon={APP_ID}\n" in entry and f"Exec={PROGRAM}\n" in entry, f"desktop entry:\n{entry}")
    run("desktop-file-validate", share / "applications" / f"{APP_ID}.desktop")
    run("appstreamcli", "validate", "--no-net", share / "metainfo" / f"{APP_ID}.metainfo.xml")


@contextlib.contextmanager
def release_server(manifest):
    """Serves one release manifest on the loopback address."""
    body = json.dumps(manifest).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/latest.json"
    finally:
        server.shutdown()
        server.server_close()


def check_installed_program_starts(root, source_dir):
    """The installed program opens its window and page, and its updater looks for
    the Debian package only: a release with nothing but an AppImage is not for it."""
    os.environ["TALLYVANE_PROGRAM"] = str(root / "usr" / "bin" / PROGRAM)
    sys.path.insert(0, str(source_dir / "tests" / "e2e"))
    import harness

    manifest = {"version": "9.0.0",
                "platforms": {"linux-x86_64-appimage": {"url": "https://x/a", "signature": "s"}}}
    with release_server(manifest) as url:
        updater = json.dumps({"endpoint": url, "pubkey": "K"})
        with harness.program({"TALLYVANE_TEST_UPDATER": updater}) as app:
            harness.check_equal(
                app.invoke("plugin:updater|check"),
                ["err", 'None of the fallback platforms `["linux-x86_64-deb", "linux-x86_64"]` '
                        "were found in the response `platforms` object"],
                "the installed program's update check")


def main():
    cpack, build_dir, source_dir = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
    with tempfile.TemporaryDirectory(prefix="tallyvane-package-") as scratch:
        scratch = pathlib.Path(scratch)
        package = build_package(cpack, build_dir, scratch / "out")
        check_control(package)
        root = scratch / "root"
        run("dpkg-deb", "-x", package, root)
        check_files(root)
        check_installed_program_starts(root, source_dir)


if __name__ == "__main__":
    main()
