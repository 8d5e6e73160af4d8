"""A list over the records of a relation gives the same screen in the
terminal as headless: two hundred records paged through twice, moved down
one and chosen, with the window kept; the pane tmux shows of `--terminal`
must equal the headless dump (--dump) of the same keys.

Run as: python3 list_screens_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import SKIPPED, Checks, wait_for  # noqa: E402

STRUCTURE = "8 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 6 58 6 13\n$\n"
PROGRAM = """\
.enable substitution
_openw o osoby.rvs osoby
i = 0
.do i < 200
.inc i
o.cislo = i
o.jmeno := č'i'
_write o 0
.end_do
_close o
_openr o osoby.rvs osoby
_list o, "r1|pv", 3, 10, 12, 30, "Osoby"
;vybráno '$exstat' věta 'o.cislo'
.pause 600
bye
"""
HEADLESS_KEYS = "<SD><SD><DO><CR>"
TMUX_KEYS = ("NPage", "NPage", "Down", "Enter")
WANT = "vybráno 22 věta 22"


def terminal_run(sestava, tmp, expected, check):
    tmux = shutil.which("tmux")
    if not tmux:
        check.skip("tmux missing")
        return
    sock = os.path.join(tmp, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("TMUX", None)
    env.pop("DISPLAY", None)

    def t(*args):
        return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def rows():
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", "lst").stdout.split("\n")[:25]]

    try:
        os.remove(os.path.join(tmp, "osoby.rda"))
        t("new-session", "-d", "-s", "lst", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal lists; echo exited-$?; sleep 30")
        if not check(wait_for(lambda: any("Osoby" in l for l in rows())), "terminal: the list is not shown"):
            return
        for k in TMUX_KEYS:
            t("send-keys", "-t", "lst", k)
            time.sleep(0.05)
        ok = wait_for(lambda: rows() == expected, 40)
        if not ok:
            for a, b in zip(rows(), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "lst", "-l", " ")
        check(wait_for(lambda: any("exited-0" in l for l in rows())), "terminal run did not end with exit code 0")
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="list_screens_")
    check = Checks()
    try:
        with open(os.path.join(tmp, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        with open(os.path.join(tmp, "lists.u8"), "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "lists.u8"), os.path.join(tmp, "lists.cmd")],
                       check=True, timeout=30)
        keys = os.path.join(tmp, "keys")
        with open(keys, "w", encoding="utf-8") as f:
            f.write(HEADLESS_KEYS)
        dump = os.path.join(tmp, "dump.txt")
        r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "lists"],
                           cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = r.stdout.decode("utf-8", errors="replace")
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check(WANT in out, "headless choice: " + out)
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("Osoby" in l for l in expected), "the kept list is not in the dump")
        terminal_run(sestava, tmp, expected, check)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed, {len(check.skipped)} parts skipped")
    if check.failures:
        return 1
    return SKIPPED if check.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
