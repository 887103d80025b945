#!/usr/bin/python3
"""Builds the Debian package from the build folder, unpacks it into a scratch root
and checks what a user's system gets: the files, their validators, the declared
libraries, lintian's verdict, tv-cmd answering, and the installed program starting
and calling itself a Debian package.

    package_test.py CPACK BUILD_DIR SOURCE_DIR
"""
import contextlib
import gzip
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[4] / "tests" / "support"))
from json_server import json_server  # noqa: E402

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


# What the programs open themselves (tv_core::SharedLibrary), which dpkg-shlibdeps cannot see,
# and what they link. Package names as Debian 12 and 13 give them: libzip is named by its
# soname (libzip4, libzip5), ICU by its version (libicu72, libicu76), and 13's 64-bit time
# rebuilds add "t64".
DECLARED_LIBRARIES = [
    r"libwebkit2gtk-4.1-0",  # linked
    r"libzip\d+(t64)?",
    r"libicu\d+(t64)?",
    r"libsecret-1-0",
    r"libgdk-pixbuf-2.0-0",
    r"librsvg2-2",
    r"libidn2-0",
    r"libcurl4(t64)?",
]


def check_control(package):
    fields = {name: run("dpkg-deb", "-f", package, name).strip()
              for name in ("Package", "Architecture", "Depends", "Maintainer", "Section",
                           "Description", "Version")}
    check(fields["Package"] == PROGRAM and fields["Architecture"] == "amd64", f"control: {fields}")
    names = [entry.split()[0] for entry in fields["Depends"].split(", ")]
    for needed in DECLARED_LIBRARIES:
        check(any(re.fullmatch(needed, name) for name in names),
              f"Depends lacks {needed}: {fields['Depends']}")
    twice = sorted({name for name in names if names.count(name) > 1})
    check(not twice, f"Depends names {twice} more than once: {fields['Depends']}")
    check(re.fullmatch(r"[^<>@]+ <[^<>@\s]+@[^<>@\s]+\.[a-z]+>", fields["Maintainer"]),
          f"the Maintainer is not a name and an e-mail address: {fields['Maintainer']}")
    check(fields["Section"] in ("misc", "utils"), f"section: {fields['Section']}")
    long_lines = [line for line in fields["Description"].splitlines() if len(line) > 80]
    check(not long_lines, f"description lines over 80 characters: {long_lines}")
    return fields


def check_lintian(package, scratch):
    """lintian finds no error and no warning (its notes, such as hardening flags, may stay)."""
    # lintian leaves a database file behind in its temporary folder: it gets one of ours.
    temporary = scratch / "lintian"
    temporary.mkdir()
    done = subprocess.run(["lintian", "--fail-on", "error,warning", package], capture_output=True,
                          text=True, env={**os.environ, "TMPDIR": str(temporary)})
    check(done.returncode == 0,
          f"lintian exited with {done.returncode}:\n{done.stdout}{done.stderr}")


def check_documents(root, version, source_dir):
    doc = root / "usr" / "share" / "doc" / PROGRAM
    with gzip.open(doc / "changelog.gz", "rt") as changelog:
        top = changelog.readline()
    check(top.startswith(f"{PROGRAM} ({version}) "),
          f"the changelog's newest entry is not for {version}: {top!r}")
    # Every npm package whose code the page embeds is named with its licence.
    copyright_text = (doc / "copyright").read_text()
    lock = json.loads((source_dir / "apps" / "desktop" / "ui" / "package-lock.json").read_text())
    for path, entry in lock["packages"].items():
        name = path.removeprefix("node_modules/")
        if not path or entry.get("dev") or entry.get("optional"):
            continue
        if name.startswith("@types/") or name in ("csstype", "typescript"):
            continue  # types only: nothing of them is in the page
        scope = name.split("/")[0] + "/*" if name.startswith("@") else None
        check(f"node_modules/{name}/*" in copyright_text
              or (scope and f"node_modules/{scope}" in copyright_text),
              f"the copyright file does not name {name}, which the page embeds")
    for page in ("tallyvane.1.gz", "tv-cmd.1.gz"):
        path = root / "usr" / "share" / "man" / "man1" / page
        check(path.is_file(), f"the package lacks {path.relative_to(root)}")


def check_tv_cmd_answers(root, scratch, version):
    """The installed tv-cmd starts on a new data folder and answers a command."""
    data = scratch / "tv-cmd-data"
    reply = json.loads(run(root / "usr" / "bin" / "tv-cmd", "--data-dir", data, "bootstrap"))
    check(reply["version"] == version and reply["businesses"] == [],
          f"the installed tv-cmd's bootstrap: {reply}")


def check_files(root):
    share = root / "usr" / "share"
    expected = [
        root / "usr" / "bin" / PROGRAM,
        root / "usr" / "bin" / "tv-cmd",
        share / "applications" / f"{APP_ID}.desktop",
        share / "metainfo" / f"{APP_ID}.metainfo.xml",
        share / "icons" / "hicolor" / "32x32" / "apps" / f"{APP_ID}.png",
        share / "icons" / "hicolor" / "128x128" / "apps" / f"{APP_ID}.png",
        share / "icons" / "hicolor" / "128x128@2" / "apps" / f"{APP_ID}.png",
        root / "usr" / "libexec" / PROGRAM / "install-update",
        share / "polkit-1" / "actions" / f"{APP_ID}.install-update.policy",
    ]
    for path in expected:
        check(path.is_file(), f"the package lacks {path.relative_to(root)}")
    check((share / PROGRAM / "package-kind").read_text() == "deb\n", "package kind")
    entry = (share / "applications" / f"{APP_ID}.desktop").read_text()
    check(f"Icon={APP_ID}\n" in entry and f"Exec={PROGRAM}\n" in entry, f"desktop entry:\n{entry}")
    check("StartupNotify=true\n" in entry, f"the desktop entry lacks StartupNotify:\n{entry}")
    for language in ("de", "es", "fr", "pt_BR"):
        for key in ("Name", "Comment"):
            check(re.search(rf"^{key}\[{language}\]=\S", entry, re.M),
                  f"the desktop entry has no {key} in {language}:\n{entry}")
    run("desktop-file-validate", share / "applications" / f"{APP_ID}.desktop")
    run("appstreamcli", "validate", "--no-net", share / "metainfo" / f"{APP_ID}.metainfo.xml")
    helper = root / "usr" / "libexec" / PROGRAM / "install-update"
    check(os.access(helper, os.X_OK), "the update's install step is not executable")
    policy = (share / "polkit-1" / "actions" / f"{APP_ID}.install-update.policy").read_text()
    check(f'"org.freedesktop.policykit.exec.path">/usr/libexec/{PROGRAM}/install-update<' in policy,
          f"the polkit action does not name the install step:\n{policy}")


@contextlib.contextmanager
def release_server(manifest):
    """Serves one release manifest on the loopback address."""
    with json_server(200, json.dumps(manifest).encode()) as url:
        yield f"{url}latest.json"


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
            status, reply = app.invoke("plugin:updater|check")
            if os.geteuid() == 0:
                keys = [f"linux-x86_64-deb-{release}" for release in [system_release()] if release]
                keys += ["linux-x86_64-deb", "linux-x86_64"]
                harness.check_equal(
                    [status, reply],
                    ["err", f"None of the fallback platforms `{json.dumps(keys)}` "
                            "were found in the response `platforms` object"],
                    "the installed program's update check")
            else:
                # Unpacked by a user, the package's files are that user's: only a root-owned
                # package-kind file says dpkg put the program there.
                harness.check_equal([status, reply["version"]], ["ok", "9.0.0"],
                                    "the update check of a package unpacked by a user")


def system_release():
    """This system's ID and VERSION_ID, as the updater names its package (debian12)."""
    values = {}
    with contextlib.suppress(OSError), open("/etc/os-release") as release:
        for line in release:
            key, _, value = line.strip().partition("=")
            values[key] = value.strip("\"'")
    both = values.get("ID") and values.get("VERSION_ID")
    return values["ID"] + values["VERSION_ID"] if both else ""


def main():
    cpack, build_dir, source_dir = (pathlib.Path(arg).resolve() for arg in sys.argv[1:4])
    with tempfile.TemporaryDirectory(prefix="tallyvane-package-") as scratch:
        scratch = pathlib.Path(scratch)
        package = build_package(cpack, build_dir, scratch / "out")
        fields = check_control(package)
        check_lintian(package, scratch)
        root = scratch / "root"
        run("dpkg-deb", "-x", package, root)
        check_files(root)
        check_documents(root, fields["Version"], source_dir)
        check_tv_cmd_answers(root, scratch, fields["Version"])
        check_installed_program_starts(root, source_dir)


if __name__ == "__main__":
    main()
