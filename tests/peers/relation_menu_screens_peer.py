"""A menu over the records of a relation (`%mnu`) gives the same screen in the
terminal as headless: two hundred records paged through twice, moved down
one and chosen, the menu kept on the screen; the pane tmux shows of
`--terminal` must equal the headless dump (--dump) of the same keys. A close
request (SIGTERM) ends the program in order while such a menu waits (its
exit key is not Esc) and while `.waitwinmenu` waits for the program menu bar.

Run as: python3 relation_menu_screens_peer.py <path-to-sestava>"""
import os
import shutil
import signal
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
%mnu

osoby
{0,"r1|pv",3,10,12,30,"Osoby"}
.pr(jmeno, " ", cislo)
%
;vybráno '$exstat' věta '$veta'
.pause 600
bye
"""
HEADLESS_KEYS = "<SD><SD><DO><CR>"
TMUX_KEYS = ("NPage", "NPage", "Down", "Enter")
WANT = "vybráno 22 věta 22"

# Each waits for a key that never comes; the close request must end it.
CLOSE_PROGRAMS = {
    "menu": """\
.enable substitution
.open 1 written.txt
.write 1 "before"
.setmen(316,0,0,0,0,0)
%mnu

osoby
{0,"r1",3,5,8,30,"Čeká"}
.pr(jmeno)
%
.write 1 "after '$exstat'"
""",
    "bar": """\
.enable substitution
.open 1 written.txt
.write 1 "before"
.winmenu
Soubor~Práce se soubory~
  Otevřít, .write 1 "otevírám"
Čeká~Konec práce~, .write 1 "končím"
$
.waitwinmenu co
.write 1 "after '$exstat'"
""",
}


def to_koi8(sestava, tmp, name, text):
    src = os.path.join(tmp, name + ".u8")
    with open(src, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([sestava, "--to-koi8", src, os.path.join(tmp, name + ".cmd")], check=True, timeout=30)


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

    def rows(session):
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", session).stdout.split("\n")[:25]]

    try:
        os.remove(os.path.join(tmp, "osoby.rda"))
        t("new-session", "-d", "-s", "mnu", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal menus; echo exited-$?; sleep 30")
        if not check(wait_for(lambda: any("Osoby" in l for l in rows("mnu"))), "terminal: the menu is not shown"):
            return
        for k in TMUX_KEYS:
            t("send-keys", "-t", "mnu", k)
            time.sleep(0.05)
        ok = wait_for(lambda: rows("mnu") == expected, 40)
        if not ok:
            for a, b in zip(rows("mnu"), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "mnu", "-l", " ")
        check(wait_for(lambda: any("exited-0" in l for l in rows("mnu"))), "terminal run did not end with exit code 0")

        for name, program in CLOSE_PROGRAMS.items():
            to_koi8(sestava, tmp, "close_" + name, program)
            written = os.path.join(tmp, "written.txt")
            if os.path.exists(written):
                os.remove(written)
            pid = os.path.join(tmp, "pid_" + name)
            session = "cls_" + name
            t("new-session", "-d", "-s", session, "-x", "80", "-y", "25", "-c", tmp,
              f"unset DISPLAY; sh -c 'echo $$ > {pid}; exec {sestava} --terminal close_{name}'; "
              "echo closed-$?; sleep 30")
            if not check(wait_for(lambda: any("Čeká" in l for l in rows(session))), f"close {name}: not shown"):
                continue
            os.kill(int(open(pid).read()), signal.SIGTERM)
            check(wait_for(lambda: any("closed-143" in l for l in rows(session))),
                  f"close {name}: the program did not end in order with 128 + SIGTERM")
            text = open(written, encoding="latin-1").read() if os.path.exists(written) else ""
            check("before" in text, f"close {name}: the file is not complete: {text!r}")
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="relation_menu_screens_")
    check = Checks()
    try:
        with open(os.path.join(tmp, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        to_koi8(sestava, tmp, "menus", PROGRAM)
        keys = os.path.join(tmp, "keys")
        with open(keys, "w", encoding="utf-8") as f:
            f.write(HEADLESS_KEYS)
        dump = os.path.join(tmp, "dump.txt")
        r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "menus"],
                           cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = r.stdout.decode("utf-8", errors="replace")
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check(WANT in out, "headless choice: " + out)
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("Osoby" in l for l in expected), "the kept menu is not in the dump")
        terminal_run(sestava, tmp, expected, check)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed, {len(check.skipped)} parts skipped")
    if check.failures:
        return 1
    return SKIPPED if check.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
