"""A screen form gives the same screen in the terminal as headless: the
record table of tests/e2e/forms/record_table, browsed with Down and Enter
past its bottom row (so that the rows scroll) and left below its last
record, leaves the headless dump (--dump) that tmux shows of `--terminal`
after the same keys.

Run as: python3 form_screens_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import SKIPPED, Checks, wait_for  # noqa: E402

CASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "forms", "record_table")
# The terminal's keys for the case's key file "<DO><DO>X<CR><CR><DO><DO><DO>".
TERMINAL_KEYS = ("Down", "Down", "X", "Enter", "Enter", "Down", "Down", "Down")
HEADER = "jméno       číslo"


def prepare(sestava, tmp):
    # The case's program, held on the screen at its end until a key comes.
    with open(os.path.join(CASE, "case.cmd"), encoding="utf-8") as f:
        program = f.read() + ".pause 600\nbye\n"
    with open(os.path.join(tmp, "form.u8"), "w", encoding="utf-8") as f:
        f.write(program)
    subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "form.u8"), os.path.join(tmp, "form.cmd")],
                   check=True, timeout=30)
    shutil.copyfile(os.path.join(CASE, "files", "cisla.rvs"), os.path.join(tmp, "cisla.rvs"))


def clear_relation(tmp):
    for n in ("cisla.rda", "cisla.ix"):
        if os.path.exists(os.path.join(tmp, n)):
            os.remove(os.path.join(tmp, n))


def terminal_run(sestava, tmp, expected, check):
    tmux = shutil.which("tmux")
    if not tmux:
        check.skip("tmux missing")
        return
    sock = os.path.join(tmp, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color", HOME=tmp)
    env.pop("TMUX", None)
    env.pop("DISPLAY", None)

    def t(*args):
        return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def rows():
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", "frm").stdout.split("\n")[:25]]

    try:
        t("new-session", "-d", "-s", "frm", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal form; echo exited-$?; sleep 30")
        if not check(wait_for(lambda: any(HEADER in l for l in rows())), "terminal: the table is not shown"):
            return
        for k in TERMINAL_KEYS:
            t("send-keys", "-t", "frm", *(["-l", k] if len(k) == 1 else [k]))
            time.sleep(0.05)
        same = lambda: rows() == expected
        ok = wait_for(same, 40)
        if not ok:
            for a, b in zip(rows(), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "frm", "-l", " ")
        check(wait_for(lambda: any("exited-0" in l for l in rows())), "terminal run did not end with exit code 0")
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="form_screens_")
    check = Checks()
    try:
        prepare(sestava, tmp)
        shutil.copyfile(os.path.join(CASE, "keys"), os.path.join(tmp, "keys"))
        dump = os.path.join(tmp, "dump.txt")
        r = subprocess.run([sestava, "--headless", "--keys", os.path.join(tmp, "keys"), "--dump", dump, "form"],
                           cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                           env=dict(os.environ, HOME=tmp))
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any(HEADER in l for l in expected), "the table is not in the dump")
        clear_relation(tmp)
        terminal_run(sestava, tmp, expected, check)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed, {len(check.skipped)} parts skipped")
    if check.failures:
        return 1
    return SKIPPED if check.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
