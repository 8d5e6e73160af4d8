"""The terminal front end in a real terminal (tmux): the screen tmux shows
must be the headless dump of the same screen, typed keys must reach the line
editor, and the terminal must be restored on exit and after a crash.

Run as: python3 console_terminal_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import skipped, wait_for  # noqa: E402


def main():
    sestava = os.path.abspath(sys.argv[1])
    demo = os.path.join(os.path.dirname(sestava), "console_demo")
    tmux = shutil.which("tmux")
    if not os.path.exists(demo):
        print("FAIL: console_demo was not built beside sestava")
        return 1
    if not tmux:
        return skipped("tmux missing")
    tmp = tempfile.mkdtemp(prefix="console_terminal_")
    sock = os.path.join(tmp, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("TMUX", None)

    def t(*args, check=True):
        return subprocess.run([tmux, "-S", sock, *args], env=env, check=check, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def capture():
        return t("capture-pane", "-p", "-t", "demo").stdout.split("\n")

    failures = []
    passed = 0

    def check(cond, what):
        nonlocal passed
        if cond:
            passed += 1
        else:
            failures.append(what)
            print("FAIL:", what)

    try:
        dump = os.path.join(tmp, "dump.txt")
        ready = os.path.join(tmp, "ready")
        t("new-session", "-d", "-s", "demo", "-x", "80", "-y", "25",
          f"{demo} --terminal --dump {dump} --ready {ready}; echo exited-$?; sleep 30")
        check(wait_for(lambda: os.path.exists(ready)), "demo did not start")
        expected = open(dump, encoding="utf-8").read().split("\n")[:25]
        screen_matches = lambda: [l.rstrip() for l in capture()[:25]] == [l.rstrip() for l in expected]
        ok = wait_for(screen_matches, 20)
        if not ok:
            for a, b in zip(capture()[:25], expected):
                if a.rstrip() != b.rstrip():
                    print("tmux: ", a.rstrip())
                    print("dump: ", b.rstrip())
        check(ok, "terminal screen differs from the headless dump")
        check(capture()[24].rstrip() == "Jméno? [s]:", "question not on the message line")

        # Typed keys reach the line editor; 0x7F is Backspace.
        t("send-keys", "-t", "demo", "-l", "Petrx")
        t("send-keys", "-t", "demo", "BSpace")
        t("send-keys", "-t", "demo", "-l", "ů")
        t("send-keys", "-t", "demo", "Enter")
        check(wait_for(lambda: os.path.exists(dump + ".2")), "answer not taken")
        expected2 = open(dump + ".2", encoding="utf-8").read().split("\n")[:25]
        check(any("Ahoj, Petrů" in l for l in expected2), "line editor got the wrong text")
        check(wait_for(lambda: [l.rstrip() for l in capture()[:25]] == [l.rstrip() for l in expected2], 20),
              "terminal differs from the dump after typing")
        t("send-keys", "-t", "demo", "q")
        check(wait_for(lambda: any("exited-0" in l for l in capture())), "demo did not exit cleanly")
        # The alternate screen is left: no frame of the demo remains.
        check(not any("Přehled" in l for l in capture()), "alternate screen not left")
        t("kill-session", "-t", "demo")

        # A crash signal restores the terminal too.
        stty = os.path.join(tmp, "stty.txt")
        ready2 = os.path.join(tmp, "ready2")
        # The server may still be going away after its last session was
        # killed: the new session is retried until one can start it.
        check(wait_for(lambda: t("new-session", "-d", "-s", "demo", "-x", "80", "-y", "25",
                                 f"{demo} --terminal --ready {ready2} --crash; stty -a > {stty}; sleep 30",
                                 check=False).returncode == 0, 10), "second session did not start")
        check(wait_for(lambda: os.path.exists(stty) and os.path.getsize(stty) > 0), "no stty after crash")
        if os.path.exists(stty):
            modes = open(stty).read().split()
            check("icanon" in modes and "echo" in modes and "-icanon" not in modes,
                  "terminal left in raw mode after a crash")
        check(not any("Přehled" in l for l in capture()), "alternate screen not left after a crash")
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
