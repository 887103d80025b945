"""A window case that runs out of time fails and still leaves nothing behind.

Runs a case that would hang with the program open under a short limit, in a temporary
folder of its own, and holds that the case failed with its limit's message and that no
process of it and nothing in that folder is left once it has exited.
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent

HANGING_CASE = f"""
import sys, time
sys.path.insert(0, {str(HERE)!r})
import harness

def hangs_with_the_program_open():
    with harness.program():
        time.sleep(600)

sys.exit(harness.run_cases([hangs_with_the_program_open], sys.argv[1:], "usage"))
"""


def processes_using(folder):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            environ = pathlib.Path(f"/proc/{pid}/environ").read_bytes()
        except OSError:
            continue
        if f"TMPDIR={folder}".encode() in environ.split(b"\0"):
            found.append(pid)
    return found


def main():
    folder = tempfile.mkdtemp(prefix="tallyvane-out-of-time-")
    try:
        env = dict(os.environ, TMPDIR=folder, TALLYVANE_E2E_CASE_LIMIT="20")
        run = subprocess.run([sys.executable, "-c", HANGING_CASE, "hangs_with_the_program_open"],
                             env=env, capture_output=True, text=True, timeout=120)
        # It says where it was, then fails in the case, which closes what it opened.
        if (run.returncode != 1 or "where every thread was" not in run.stderr
                or "did not end within 20 s" not in run.stderr):
            print(f"the case should have failed at its limit; it ended {run.returncode}:\n"
                  f"{run.stderr}", file=sys.stderr)
            return 1
        # The harness removes its folders once the program's processes have gone.
        deadline = time.monotonic() + 15
        while (processes_using(folder) or os.listdir(folder)) and time.monotonic() < deadline:
            time.sleep(0.2)
        left, running = os.listdir(folder), processes_using(folder)
        if left or running:
            print(f"left behind: files {left}, processes {running}", file=sys.stderr)
            return 1
        print("a case out of time failed and left nothing behind")
        return 0
    finally:
        for pid in processes_using(folder):
            try:
                os.kill(int(pid), 9)
            except OSError:
                pass
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
