"""Kills tv-cmd with SIGKILL at random moments of restores and backups, then
checks what the data folder kept.

Two archives are made of one data folder: the old side (a business "Old Co",
a few customers, a small files/ tree) and the new side ("New Co", many more
customers, every old file changed and more files beside them). Each round
restores one of them and kills tv-cmd somewhere between its start and the
restore's end, or kills a backup. tv-cmd then starts again on the folder and
answers a command, after which:

- the database passes PRAGMA integrity_check and is the old side or the new
  one, whole, with the backup settings that were in force;
- files/ is exactly the tree of that side: after a restore of side S it is S's
  files merged over the tree that was there, otherwise that tree unchanged;
- nothing of a restore is left: no staging folder or journal in the data
  folder, no hidden file in files/.

At the end one backup runs to completion, after which neither the backup
folder, the safety folder nor the temporary folder holds a hidden leftover.

With --faults the kills fall at exact system calls instead, through strace:
tv-cmd is killed at the Nth rename, sync or unlink of a restore, or that call
fails with EIO or ENOSPC, and the same at the start that settles a restore
killed in its swap of files/. Beyond the checks above, the next start must
settle without a notice, and a restore that replied with an error must have
left the books as they were, unless its text says the backup was restored (or
that the next start decides). "--faults short" is a few points for CTest;
"--faults all" every call of every kind. Among them: the journal's folder sync
failing must be a refusal, a kill after the copy with the journal lost must
finish at the next start, and a start on a folder that takes no new name must
start and say so.

With --fixtures, a folder below files/ that is a link to another folder or
another disk (a bind mount in a mount namespace of its own, skipped where
nothing can be mounted) must be backed up whole and refused by a restore, and
archives whose database brings a CHECK of its own or a payment of no document
must be refused; after each, the next start finds one side whole and nothing
outside the data folder changed.

    restore_crash.py --tv-cmd PATH [--kills N] [--seed N] [--keep]
                     [--backup-leftovers refuse|report] [--faults short|all]
                     [--fixtures]
"""
import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import zipfile


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def tv_cmd_env(tmp_dir):
    env = dict(os.environ)
    env["TMPDIR"] = tmp_dir
    return env


def call_all(options, env, requests):
    """Runs requests in one tv-cmd to the end; every one must succeed."""
    proc = subprocess.run(
        [options.tv_cmd, "--data-dir", options.data_dir],
        input="".join(json.dumps(r) + "\n" for r in requests),
        capture_output=True, text=True, env=env)
    replies = [json.loads(line) for line in proc.stdout.splitlines()]
    check(len(replies) == len(requests),
          f"{len(replies)} replies to {len(requests)} requests: {proc.stderr.strip()}")
    for request, reply in zip(requests, replies):
        check("ok" in reply, f"{request['cmd']} failed: {reply}")
    return [r["ok"] for r in replies]


def write_tree(files_dir, tree):
    for rel, data in tree.items():
        path = os.path.join(files_dir, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def digest_tree(tree):
    return {rel: hashlib.sha256(data).hexdigest() for rel, data in tree.items()}


def read_tree(files_dir):
    """Every file under files/ by relative path, and every hidden name met."""
    found, hidden = {}, []
    # A folder linked in holds files of the books as much as one in place.
    for top, dirs, names in os.walk(files_dir, followlinks=True):
        for name in dirs + names:
            if name.startswith("."):
                hidden.append(os.path.relpath(os.path.join(top, name), files_dir))
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, files_dir)] = hashlib.sha256(f.read()).hexdigest()
    return found, hidden


def database_side(path):
    db = sqlite3.connect(path)
    try:
        check(db.execute("PRAGMA integrity_check").fetchone()[0] == "ok",
              "integrity_check failed")
        names = [r[0] for r in db.execute("SELECT name FROM businesses ORDER BY id")]
        customers = db.execute("SELECT COUNT(*) FROM customers").fetchone()[0]
        backup = db.execute(
            "SELECT value FROM settings WHERE business_id=0 AND key='backup'").fetchone()
        mark = db.execute("SELECT COUNT(*) FROM app_meta").fetchone()[0]
    finally:
        db.close()
    return names, customers, backup, mark


def make_sides(options, env, rng):
    """Builds the old and the new side in the data folder and archives both."""
    def blob(size):
        return rng.randbytes(size)

    old_tree = {f"logos/logo-{i}.png": blob(rng.randint(1000, 60000)) for i in range(4)}
    old_tree.update({f"receipts/2025/r{i}.pdf": blob(rng.randint(1000, 200000)) for i in range(8)})
    new_tree = {rel: blob(len(data) + 7) for rel, data in old_tree.items()}
    new_tree.update({f"receipts/2026/r{i}.pdf": blob(rng.randint(100000, 900000))
                     for i in range(options.new_files)})
    files_dir = os.path.join(options.data_dir, "files")

    def customers(first, count):
        return [{"cmd": "save_customer", "args": {
            "business_id": 1, "id": None,
            "input": {"name": f"Customer {n}", "email": f"c{n}@example.com",
                      "notes": "n" * rng.randint(200, 2000)}}} for n in range(first, first + count)]

    call_all(options, env, [
        {"cmd": "create_business", "args": {
            "input": {"name": "Old Co", "currency": "EUR", "locale": "en-IE"},
            "apply_preset": False}},
        {"cmd": "save_backup_config", "args": {"config": {
            "enabled": False, "folder": options.backup_dir, "frequency": "daily", "keep": 3}}},
    ] + customers(0, 50))
    write_tree(files_dir, old_tree)
    old_archive = call_all(options, env, [
        {"cmd": "backup_now", "args": {"folder": options.archive_dir}}])[0]
    os.rename(old_archive, os.path.join(options.archive_dir, "old.zip"))

    call_all(options, env, [
        {"cmd": "update_business", "args": {"business_id": 1, "input": {
            "name": "New Co", "currency": "EUR", "locale": "en-IE"}}},
    ] + customers(50, options.new_customers))
    write_tree(files_dir, new_tree)
    new_archive = call_all(options, env, [
        {"cmd": "backup_now", "args": {"folder": options.archive_dir}}])[0]
    os.rename(new_archive, os.path.join(options.archive_dir, "new.zip"))

    sides = {
        "old": {"archive": os.path.join(options.archive_dir, "old.zip"),
                "names": ["Old Co"], "customers": 50, "tree": digest_tree(old_tree)},
        "new": {"archive": os.path.join(options.archive_dir, "new.zip"),
                "names": ["New Co"], "customers": 50 + options.new_customers,
                "tree": digest_tree(new_tree)},
    }
    return sides


def kill_after(options, env, request, delay):
    """Starts tv-cmd on one request and kills it after `delay` seconds, unless
    it answers first. Returns the reply, or None when it was killed."""
    proc = subprocess.Popen(
        [options.tv_cmd, "--data-dir", options.data_dir],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        text=True, env=env)
    timer = threading.Timer(delay, proc.send_signal, [signal.SIGKILL])
    timer.start()
    try:
        proc.stdin.write(json.dumps(request) + "\n")
        proc.stdin.flush()
        line = proc.stdout.readline()
    except (BrokenPipeError, OSError):
        line = ""
    finally:
        timer.cancel()
        proc.kill()
        proc.wait()
    return json.loads(line) if line else None


# The calls a restore makes the disk change or hold by, and the faults tried at each.
FAULT_CALLS = ["rename", "renameat", "renameat2", "fsync", "fdatasync", "syncfs",
               "unlink", "unlinkat", "rmdir"]
FAULT_ACTIONS = ["kill", "EIO", "ENOSPC"]
TRACE_LINE = re.compile(r"^(\d+)\s+(\w+)\((.*)$")


def strace_command(options, calls, inject=None, log="/dev/null"):
    command = ["strace", "-f", "-qq", "-y", "-o", log,
               "-e", "trace=" + ",".join(calls)]
    if inject:
        command += ["-e", "inject=" + inject]
    return command + [options.tv_cmd, "--data-dir", options.data_dir]


def traced_calls(options, env, request):
    """Runs one request under strace; each thread's calls, in order, as
    (call, arguments), and the reply."""
    log = os.path.join(options.root, "trace.log")
    proc = subprocess.run(strace_command(options, FAULT_CALLS, log=log),
                          input=json.dumps(request) + "\n", capture_output=True, text=True,
                          env=env, timeout=600)
    by_thread = {}
    with open(log) as f:
        for line in f:
            found = TRACE_LINE.match(line)
            if found:
                by_thread.setdefault(found.group(1), []).append((found.group(2), found.group(3)))
    os.remove(log)
    lines = proc.stdout.splitlines()
    return list(by_thread.values()), json.loads(lines[0]) if lines else None


def points_of(threads):
    """Every (call, n) that some thread reaches: strace counts per call and thread."""
    most = {}
    for calls in threads:
        seen = {}
        for call, _ in calls:
            seen[call] = seen.get(call, 0) + 1
            most[call] = max(most.get(call, 0), seen[call])
    return [(call, n) for call in FAULT_CALLS for n in range(1, most.get(call, 0) + 1)]


def swap_points(threads):
    """The (call, n) of the two renames that swap files/: the first moves the
    live files/ aside, the second puts the staged one in place."""
    found = []
    for calls in threads:
        seen = {}
        for call, args in calls:
            seen[call] = seen.get(call, 0) + 1
            paths = re.findall(r'"([^"]*)"', args)[:2]
            if not call.startswith("rename") or len(paths) < 2:
                continue
            source, target = paths
            if (source.endswith("/data/files") and "/.tallyvane-restore-" in target) or \
                    (source.endswith("/archive/files") and target.endswith("/data/files")):
                found.append((call, seen[call]))
    return found


def copy_syncs(threads):
    """The (call, n) of the syncs of the database's log once the journal is
    written: the copy's commit first."""
    found = []
    for calls in threads:
        seen, journaled = {}, False
        for call, args in calls:
            seen[call] = seen.get(call, 0) + 1
            if call.startswith("rename") and ".tallyvane-restore.journal\"" in args.split(", ")[-1]:
                journaled = True
            elif journaled and call in ("fsync", "fdatasync") and "tallyvane.db-wal" in args:
                found.append((call, seen[call]))
    return found


def journal_syncs(threads):
    """The (call, n) of the sync of the data folder that puts the journal's name on disk."""
    found = []
    for calls in threads:
        seen, renamed = {}, False
        for call, args in calls:
            seen[call] = seen.get(call, 0) + 1
            if call.startswith("rename") and ".tallyvane-restore.journal\"" in args.split(", ")[-1]:
                renamed = True
            elif renamed and call == "fsync":
                found.append((call, seen[call]))
                renamed = False
    return found


def inject_spec(call, n, action):
    if action == "kill":
        return f"{call}:error=EINTR:signal=SIGKILL:when={n}"
    return f"{call}:error={action}:when={n}"


def run_injected(options, env, request, call, n, action):
    """The reply of one request with the fault at the nth `call`; None when killed."""
    proc = subprocess.run(strace_command(options, [call], inject_spec(call, n, action)),
                          input=json.dumps(request) + "\n", capture_output=True, text=True,
                          env=env, timeout=600)
    lines = proc.stdout.splitlines()
    return json.loads(lines[0]) if lines else None


def safety_archives(options):
    folder = os.path.join(options.data_dir, "safety-backups")
    return sorted(n for n in os.listdir(folder) if not n.startswith(".")) \
        if os.path.isdir(folder) else []


def start_cleanly(options, env, what):
    """The next start: it settles whatever was left, says nothing about it,
    and answers."""
    boot = call_all(options, env, [{"cmd": "bootstrap", "args": {}}])[0]
    check(boot.get("startup_notice") is None,
          f"{what}: the next start says {boot.get('startup_notice')}")


def run_faults(options, env, sides, backup_setting, side, tree, counts):
    """Faults at exact calls of restores and of settling starts; returns the
    side the folder ends on."""
    restore = {"cmd": "restore_backup", "args": {"path": sides["new"]["archive"]}}
    threads, reply = traced_calls(options, env, restore)
    check(reply is not None and "ok" in reply, f"a traced restore failed: {reply}")
    side, tree = check_folder(options, sides, backup_setting, "after a traced restore")
    all_points = points_of(threads)
    swaps = swap_points(threads)
    check(len(swaps) == 2, f"the swap of files/ was not found in the trace: {swaps}")
    print(f"restore crash: a restore makes {len(all_points)} calls of "
          + ", ".join(sorted({c for c, _ in all_points})), flush=True)

    journal_sync = journal_syncs(threads)
    check(len(journal_sync) == 1, f"the journal's folder sync was not found in the trace: {journal_sync}")
    if options.faults == "short":
        # The swap's two renames killed and failing, the journal's folder sync
        # and the first sync of the copy's commit failing.
        restore_points = [(c, n, a) for c, n in swaps for a in ("kill", "EIO")]
        restore_points += [(c, n, "EIO") for c, n in journal_sync]
        restore_points += [(c, n, "EIO") for c, n in copy_syncs(threads)[:1]]
        restore_points += [(swaps[0][0], swaps[0][1], "ENOSPC")]
    else:
        restore_points = [(c, n, a) for c, n in all_points for a in FAULT_ACTIONS]
    # Older safety archives than any a restore writes: one that replaced the
    # books prunes them to five, whether or not it could tidy up after.
    os.makedirs(os.path.join(options.data_dir, "safety-backups"), exist_ok=True)
    for day in range(1, 7):
        with open(os.path.join(options.data_dir, "safety-backups",
                               f"Tallyvane-backup-2000-01-0{day}_000000.zip"), "wb") as f:
            f.write(b"old")

    def one_restore(call, n, action, what):
        nonlocal side, tree
        target = "old" if side == "new" else "new"
        before_safety = safety_archives(options)
        reply = run_injected(options, env, {
            "cmd": "restore_backup", "args": {"path": sides[target]["archive"]}}, call, n, action)
        left = interrupted(options)
        start_cleanly(options, env, what)
        found = check_folder(options, sides, backup_setting, what)
        after = (target, {**tree, **sides[target]["tree"]})
        check(found in ((side, tree), after),
              f"{what}: the {found[0]} database with files/ of neither side")
        text = None if reply is None else reply.get("err")
        if reply is None:
            outcome = "killed"
        elif "ok" in reply:
            outcome = "ok"
            check(found == after, f"{what}: an answered restore left the {found[0]} side")
        elif str(text).startswith("The backup was restored"):
            outcome = "restored, finished at the next start"
            check(found == after, f"{what}: '{text}' but the {found[0]} side is there")
            check(len(safety_archives(options)) <= 5,
                  f"{what}: {len(safety_archives(options))} safety archives kept")
        elif "could not be finished" in str(text):
            outcome = "undecided, settled at the next start"
        else:
            outcome = "refused"
            check(found == (side, tree), f"{what}: the error '{text}' left the {found[0]} side")
            check(str(text).startswith("The restore failed and your data was left as it was: "),
                  f"{what}: the refusal '{text}' does not say the data was left as it was")
            check(safety_archives(options) == before_safety,
                  f"{what}: a refused restore left a safety archive")
        key = f"{outcome}, {found[0]}"
        counts[key] = counts.get(key, 0) + 1
        print(f"  {what}: {outcome}" + (f" ({text})" if text else "")
              + f", left {left}, the {found[0]} side", flush=True)
        counts[left] = counts.get(left, 0) + 1
        side, tree = found
        return reply, left

    for call, n, action in restore_points:
        reply, _ = one_restore(call, n, action, f"restore, {action} at {call} #{n}")
        if (call, n) in journal_sync:
            check(reply is not None and str(reply.get("err")).startswith(
                "The restore failed and your data was left as it was: "),
                f"a failed sync of the journal at {call} #{n} replied {reply}")

    # Killed once the copy was made, and the journal lost with the power: the
    # mark alone finishes the restore from the staging folder it names.
    target = "old" if side == "new" else "new"
    run_injected(options, env, {"cmd": "restore_backup",
                                "args": {"path": sides[target]["archive"]}},
                 swaps[0][0], swaps[0][1], "kill")
    what = "restore killed after its copy, the journal lost"
    check(interrupted(options) == "rolled forward", f"{what}: nothing was copied")
    os.remove(os.path.join(options.data_dir, ".tallyvane-restore.journal"))
    start_cleanly(options, env, what)
    found = check_folder(options, sides, backup_setting, what)
    check(found == (target, {**tree, **sides[target]["tree"]}),
          f"{what}: the {found[0]} database with files/ of neither side")
    print(f"  {what}: the next start finished it, the {found[0]} side", flush=True)
    side, tree = found

    # Killed between the two renames of files/, then started on a data folder
    # that takes no new name: the program starts all the same and says why.
    target = "old" if side == "new" else "new"
    run_injected(options, env, {"cmd": "restore_backup",
                                "args": {"path": sides[target]["archive"]}},
                 swaps[1][0], swaps[1][1], "kill")
    what = "restore killed between the renames, a folder that takes nothing new"
    check(not os.path.exists(os.path.join(options.data_dir, "files")), f"{what}: files/ is there")
    proc = subprocess.run(
        strace_command(options, ["rename", "renameat", "renameat2", "mkdir", "mkdirat"],
                       "rename,renameat,renameat2,mkdir,mkdirat:error=EPERM")
        + [], input=json.dumps({"cmd": "bootstrap", "args": {}}) + "\n",
        capture_output=True, text=True, env=env, timeout=600)
    lines = proc.stdout.splitlines()
    reply = json.loads(lines[0]) if lines else None
    check(reply is not None and "ok" in reply,
          f"{what}: the start ended with {proc.returncode}: {proc.stderr.strip()}")
    notice = str(reply["ok"].get("startup_notice"))
    check(notice.startswith("Could not finish the interrupted restore: ")
          and "some files may be missing" in notice, f"{what}: the start said {notice}")
    start_cleanly(options, env, what)
    found = check_folder(options, sides, backup_setting, what)
    check(found == (target, {**tree, **sides[target]["tree"]}),
          f"{what}: the {found[0]} database with files/ of neither side")
    print(f"  {what}: it started and said so, the next start finished it", flush=True)
    side, tree = found

    # The settling start: a restore killed at a rename of the swap leaves its
    # journal for the next start, which is itself cut at its own calls.
    for swap in swaps:
        points = None
        index = 0
        while True:
            what = f"settle after a kill at {swap[0]} #{swap[1]}"
            target = "old" if side == "new" else "new"
            run_injected(options, env, {
                "cmd": "restore_backup", "args": {"path": sides[target]["archive"]}},
                swap[0], swap[1], "kill")
            check(interrupted(options) == "rolled forward", f"{what}: no journal to settle")
            if points is None:
                # The settling start's own calls, seen once on a copy of the folder.
                copy = options.data_dir + ".copy"
                shutil.copytree(options.data_dir, copy, symlinks=True)
                saved, options.data_dir = options.data_dir, copy
                start_threads, _ = traced_calls(options, env, {"cmd": "bootstrap", "args": {}})
                options.data_dir = saved
                shutil.rmtree(copy)
                points = [(a, c, n) for c, n in points_of(start_threads) for a in FAULT_ACTIONS]
                if options.faults == "short":
                    # The start's own swap: its first rename killed, and failing.
                    renames = [(c, n) for c, n in points_of(start_threads)
                               if c.startswith("rename")][:1]
                    points = [(a, c, n) for c, n in renames for a in ("kill", "EIO")]
            if index >= len(points):
                # Leave the folder settled for the next round.
                start_cleanly(options, env, what)
                side, tree = check_folder(options, sides, backup_setting, what)
                break
            action, call, n = points[index]
            index += 1
            what += f", {action} at the start's {call} #{n}"
            run_injected(options, env, {"cmd": "bootstrap", "args": {}}, call, n, action)
            start_cleanly(options, env, what)
            found = check_folder(options, sides, backup_setting, what)
            after = (target, {**tree, **sides[target]["tree"]})
            check(found == after, f"{what}: the {found[0]} side after a restore that had copied")
            print(f"  {what}: the next start finished it, the {found[0]} side", flush=True)
            counts["settling start cut"] = counts.get("settling start cut", 0) + 1
            side, tree = found
    return side, tree


def tree_below(folder):
    """Every file below `folder` by relative path with its digest."""
    return read_tree(folder)[0] if os.path.isdir(folder) else {}


# Run in a private mount namespace (unshare -m): binds `source` at `at`, restores
# the archive and starts again, and prints what the bound folder held before and
# after each. The bind goes with the namespace, however the child ends.
MOUNT_CHILD = r"""
import json, subprocess, sys
options = json.loads(sys.argv[1])
sys.path.insert(0, options["here"])
import restore_crash as rc
subprocess.run(["mount", "--make-rprivate", "/"], check=True)
bound = subprocess.run(["mount", "--bind", options["source"], options["at"]],
                       capture_output=True, text=True)
if bound.returncode != 0:
    print(json.dumps({"skip": bound.stderr.strip()}))
    sys.exit(0)
def tv_cmd(request):
    proc = subprocess.run([options["tv_cmd"], "--data-dir", options["data_dir"]],
                          input=json.dumps(request) + "\n", capture_output=True, text=True,
                          env=options["env"])
    return json.loads(proc.stdout.splitlines()[0]) if proc.stdout else {"rc": proc.returncode}
before = rc.tree_below(options["at"])
restored = tv_cmd({"cmd": "restore_backup", "args": {"path": options["archive"]}})
after_restore = rc.tree_below(options["at"])
boot = tv_cmd({"cmd": "bootstrap", "args": {}})
after_start = rc.tree_below(options["at"])
print(json.dumps({"before": before, "restored": restored, "after_restore": after_restore,
                  "boot": boot, "after_start": after_start}))
"""


def foreign_archive(options, source, name, sql):
    """`source` with its database changed by `sql` (foreign keys off), as a new archive."""
    path = os.path.join(options.archive_dir, name)
    db_path = path + ".db"
    with zipfile.ZipFile(source) as z, open(db_path, "wb") as f:
        f.write(z.read("tallyvane.db"))
    db = sqlite3.connect(db_path)
    try:
        db.executescript("PRAGMA foreign_keys = OFF;" + sql)
        db.commit()
    finally:
        db.close()
    with zipfile.ZipFile(source) as z, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for info in z.infolist():
            out.writestr(info, open(db_path, "rb").read() if info.filename == "tallyvane.db"
                         else z.read(info))
    os.remove(db_path)
    return path


def run_fixtures(options, env, sides, backup_setting, side, tree):
    """Receipts on another folder or disk below files/, and archives that bring
    constraints or rows of their own: each refused, or backed up whole, with the
    books and every file on one side after the next start and nothing removed
    outside the data folder."""
    files_dir = os.path.join(options.data_dir, "files")
    target = "old" if side == "new" else "new"
    here = os.path.dirname(os.path.abspath(__file__))

    def refused_as_it_was(reply, what, text=None):
        err = None if reply is None else reply.get("err")
        check(err is not None and (err == text if text else
                                   err.startswith("The restore failed and your data was left as it was: ")),
              f"{what}: the restore replied {reply}")
        start_cleanly(options, env, what)
        found = check_folder(options, sides, backup_setting, what)
        check(found == (side, tree), f"{what}: the {found[0]} side after a refused restore")
        print(f"  {what}: refused ({err}), the {found[0]} side as it was", flush=True)

    # A folder the user keeps elsewhere, linked in at files/receipts and one level down.
    for rel in ("receipts", "receipts/2025"):
        what = f"files/{rel} a link to another folder"
        at = os.path.join(files_dir, rel)
        elsewhere = os.path.join(options.root, "elsewhere")
        os.rename(at, elsewhere)
        os.symlink(elsewhere, at)
        kept = tree_below(elsewhere)
        try:
            archive = call_all(options, env, [
                {"cmd": "backup_now", "args": {"folder": options.backup_dir}}])[0]
            with zipfile.ZipFile(archive) as z:
                held = {n[len("files/"):] for n in z.namelist() if n.startswith("files/")}
            check(held == set(tree), f"{what}: the backup holds {len(held)} of {len(tree)} files")
            os.remove(archive)
            before = safety_archives(options)
            reply = call_restore(options, env, sides[target]["archive"])
            check(safety_archives(options) == before, f"{what}: a safety archive was written")
            refused_as_it_was(reply, what,
                              "The restore failed and your data was left as it was: files/"
                              f"{rel} is a link or another disk, which a restore cannot replace")
            check(os.path.islink(at) and tree_below(elsewhere) == kept,
                  f"{what}: the linked folder changed")
        finally:
            if os.path.islink(at):
                os.remove(at)
                os.rename(elsewhere, at)

    # The same folders on another disk: a bind mount, in a mount namespace of its own.
    for rel in ("receipts", "receipts/2025"):
        what = f"files/{rel} another disk"
        at = os.path.join(files_dir, rel)
        disk = os.path.join(options.root, "disk")
        os.rename(at, disk)
        os.mkdir(at)
        try:
            child = subprocess.run(
                ["unshare", "-m", "/usr/bin/python3", "-c", MOUNT_CHILD, json.dumps({
                    "here": here, "source": disk, "at": at, "tv_cmd": options.tv_cmd,
                    "data_dir": options.data_dir, "archive": sides[target]["archive"],
                    "env": env})], capture_output=True, text=True, timeout=600)
            if child.returncode != 0 and "unshare" in child.stderr:
                print(f"  {what}: skipped, no mount namespace can be made here: "
                      f"{child.stderr.strip()}", flush=True)
                continue
            check(child.returncode == 0, f"{what}: {child.stderr.strip()}")
            seen = json.loads(child.stdout)
            if "skip" in seen:
                print(f"  {what}: skipped, nothing can be mounted here: {seen['skip']}",
                      flush=True)
                continue
            check(seen["before"] and seen["after_restore"] == seen["before"]
                  and seen["after_start"] == seen["before"],
                  f"{what}: {len(seen['before'])} files on the disk, "
                  f"{len(seen['after_restore'])} after the restore, "
                  f"{len(seen['after_start'])} after the next start")
            check(seen["boot"].get("ok", {}).get("startup_notice") is None,
                  f"{what}: the next start said {seen['boot']}")
            check(tree_below(disk) == seen["before"], f"{what}: the disk's own folder changed")
        finally:
            os.rmdir(at)
            os.rename(disk, at)
        refused_as_it_was(seen["restored"], what,
                          "The restore failed and your data was left as it was: files/"
                          f"{rel} is a link or another disk, which a restore cannot replace")

    # Archives that bring constraints or rows the program never makes.
    not_ours = "This file is not a Tallyvane backup"
    for name, sql in [
        ("a CHECK of its own", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
         "substr(sql, 1, length(sql) - 1) || ', CHECK (id <= 600))' WHERE name = 'customers';"),
        ("a payment of no document", "INSERT INTO payments (business_id, document_id, amount, "
         "date, method) VALUES (1, 424242, 100, '2026-01-01', 'cash');"),
    ]:
        what = f"an archive with {name}"
        archive = foreign_archive(options, sides[target]["archive"], "foreign.zip", sql)
        before = safety_archives(options)
        reply = call_restore(options, env, archive)
        check(safety_archives(options) == before, f"{what}: a safety archive was written")
        refused_as_it_was(reply, what, not_ours)
        os.remove(archive)
    return side, tree


def call_restore(options, env, archive):
    proc = subprocess.run([options.tv_cmd, "--data-dir", options.data_dir],
                          input=json.dumps({"cmd": "restore_backup", "args": {"path": archive}})
                          + "\n", capture_output=True, text=True, env=env)
    lines = proc.stdout.splitlines()
    return json.loads(lines[0]) if lines else None


def interrupted(options):
    """What the kill left for the next start to settle."""
    journal = os.path.join(options.data_dir, ".tallyvane-restore.journal")
    staging = [n for n in os.listdir(options.data_dir) if n.startswith(".tallyvane-restore-")]
    if not os.path.exists(journal):
        return "left staging" if staging else "left nothing"
    with open(journal) as f:
        named = f.read().strip()
    db = sqlite3.connect(os.path.join(options.data_dir, "tallyvane.db"))
    try:
        mark = db.execute("SELECT value FROM app_meta WHERE key='restore_mark'").fetchone()
    finally:
        db.close()
    return "rolled forward" if mark and mark[0] == named else "rolled back"


def check_folder(options, sides, backup_setting, what):
    names, customers, backup, mark = database_side(os.path.join(options.data_dir, "tallyvane.db"))
    side = next((s for s in sides if sides[s]["names"] == names), None)
    check(side is not None, f"{what}: the database holds businesses {names}")
    check(customers == sides[side]["customers"],
          f"{what}: the {side} database holds {customers} customers, not "
          f"{sides[side]['customers']}")
    check(backup == backup_setting, f"{what}: backup settings became {backup}")
    check(mark == 0, f"{what}: a restore's mark stayed in the database")
    tree, hidden = read_tree(os.path.join(options.data_dir, "files"))
    check(hidden == [], f"{what}: hidden names in files/: {hidden}")
    left = [n for n in os.listdir(options.data_dir) if n.startswith(".tallyvane-restore")]
    check(left == [], f"{what}: left in the data folder: {left}")
    return side, tree


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tv-cmd", required=True)
    parser.add_argument("--kills", type=int, default=8)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--new-customers", type=int, default=3000)
    parser.add_argument("--new-files", type=int, default=24)
    parser.add_argument("--keep", action="store_true", help="keep the folders")
    parser.add_argument("--backup-leftovers", choices=["refuse", "report"], default="refuse",
                        help="what pieces of killed backups left after the last backup mean")
    parser.add_argument("--faults", choices=["short", "all"], default=None,
                        help="faults at exact system calls through strace")
    parser.add_argument("--fixtures", action="store_true",
                        help="links and disks below files/, foreign constraints and rows")
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**32)
    print(f"restore crash: seed {seed}, {options.kills} kills", flush=True)
    rng = random.Random(seed)

    root = tempfile.mkdtemp(prefix="tv-restore-crash-")
    options.root = root
    options.data_dir = os.path.join(root, "data")
    options.archive_dir = os.path.join(root, "archives")
    options.backup_dir = os.path.join(root, "backups")
    tmp_dir = os.path.join(root, "tmp")
    for folder in (options.archive_dir, options.backup_dir, tmp_dir):
        os.makedirs(folder)
    env = tv_cmd_env(tmp_dir)
    counts = {"restore killed": 0, "restore done": 0, "backup killed": 0, "backup done": 0,
              "found old": 0, "found new": 0, "left nothing": 0, "left staging": 0,
              "rolled back": 0, "rolled forward": 0}
    try:
        sides = make_sides(options, env, rng)
        backup_setting = database_side(os.path.join(options.data_dir, "tallyvane.db"))[2]
        side, tree = check_folder(options, sides, backup_setting, "before the kills")

        # How long a whole restore of the larger side takes, start-up included.
        started = time.monotonic()
        reply = kill_after(options, env, {"cmd": "restore_backup",
                                          "args": {"path": sides["new"]["archive"]}}, 600)
        span = time.monotonic() - started
        check(reply is not None and "ok" in reply, f"restore failed: {reply}")
        side, tree = check_folder(options, sides, backup_setting, "after a whole restore")
        check((side, tree) == ("new", sides["new"]["tree"]), "a whole restore did not apply")
        print(f"restore crash: a whole restore takes {span:.2f} s", flush=True)

        if options.faults:
            if shutil.which("strace") is None:
                print("restore crash: strace is missing, so no faults were injected", flush=True)
                return 77
            side, tree = run_faults(options, env, sides, backup_setting, side, tree, counts)
        if options.fixtures:
            side, tree = run_fixtures(options, env, sides, backup_setting, side, tree)

        for kill in range(options.kills):
            what = f"kill {kill + 1}"
            if rng.random() < 0.8:
                target = rng.choice(["old", "new"])
                # Most kills fall in the second half, where the data is replaced.
                delay = rng.uniform(0.5, 1.05) if rng.random() < 0.7 else rng.uniform(0.0, 1.0)
                started = time.monotonic()
                reply = kill_after(options, env, {
                    "cmd": "restore_backup", "args": {"path": sides[target]["archive"]}},
                    delay * span)
                if reply is not None:
                    # The machine's pace changes; the kills follow it.
                    span = 0.7 * span + 0.3 * (time.monotonic() - started)
                counts["restore killed" if reply is None else "restore done"] += 1
                check(reply is None or "ok" in reply, f"{what}: restore failed: {reply}")
                before = (side, tree)
                after = (target, {**tree, **sides[target]["tree"]})
            else:
                reply = kill_after(options, env, {
                    "cmd": "backup_now", "args": {"folder": options.backup_dir}},
                    rng.uniform(0.0, span * 0.6))
                counts["backup killed" if reply is None else "backup done"] += 1
                check(reply is None or "ok" in reply, f"{what}: backup failed: {reply}")
                before = after = (side, tree)
            counts[interrupted(options)] += 1
            # The next start finishes or undoes what the kill interrupted.
            call_all(options, env, [{"cmd": "get_backup_config", "args": {}}])
            try:
                found = check_folder(options, sides, backup_setting, what)
            except Failure as failure:
                raise Failure(f"{failure} (seed {seed})") from None
            check(found in (before, after),
                  f"{what}: the {found[0]} database with files/ of neither side "
                  f"({len(found[1])} files)")
            if reply is not None:
                check(found == after, f"{what}: an answered restore left the {found[0]} side")
            counts[f"found {found[0]}"] += 1
            side, tree = found

        # One whole backup, after which nothing hidden remains anywhere. A piece
        # is kept while a process of the id in its name runs, and on a busy
        # machine ids come round within seconds: a piece whose id another
        # process took goes with a later backup, so up to three are taken.
        for attempt in range(3):
            if attempt:
                time.sleep(1)
            call_all(options, env, [{"cmd": "backup_now", "args": {"folder": options.backup_dir}}])
            leftovers = [os.path.join(folder, n)
                         for folder in (options.backup_dir,
                                        os.path.join(options.data_dir, "safety-backups"), tmp_dir)
                         if os.path.isdir(folder)
                         for n in os.listdir(folder) if n.startswith(".") or folder == tmp_dir]
            if not leftovers:
                break
        if options.backup_leftovers == "refuse":
            check(leftovers == [], f"left after the last backup: {leftovers}")
        elif leftovers:
            by_folder = {}
            for path in leftovers:
                folder = os.path.basename(os.path.dirname(path))
                by_folder[folder] = by_folder.get(folder, 0) + 1
            print("restore crash: pieces of killed backups left: "
                  + ", ".join(f"{n} in {f}/" for f, n in sorted(by_folder.items())), flush=True)
        print("restore crash: " + ", ".join(f"{v} {k}" for k, v in counts.items())
              + ": every kill left one side whole", flush=True)
    except Failure as failure:
        print(f"restore crash FAILED (seed {seed}): {failure}", file=sys.stderr)
        options.keep = True
        return 1
    finally:
        if options.keep:
            print(f"folders kept in {root}")
        else:
            shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
