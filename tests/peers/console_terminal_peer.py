"""The terminal front end in a real terminal (tmux): the screen tmux shows
must be the headless dump of the same screen, typed keys must reach the line
editor, and the terminal must be restored on exit and after a crash.

Run as: python3 console_terminal_peer.py <path-to-sestava>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import TmuxSession, dump_rows, run_peer, wait_for  # noqa: E402


def body(sestava, tmp, check):
    demo = os.path.join(os.path.dirname(sestava), "console_demo")
    if not check(os.path.exists(demo), "console_demo was not built beside sestava"):
        return
    if not check.needs(["tmux"], "tmux missing"):
        return
    dump = os.path.join(tmp, "dump.txt")
    ready = os.path.join(tmp, "ready")
    with TmuxSession(tmp, f"{demo} --terminal --dump {dump} --ready {ready}", name="demo") as term:
        check(wait_for(lambda: os.path.exists(ready)), "demo did not start")
        check(term.wait_for_screen(dump_rows(dump), 20), "terminal screen differs from the headless dump")
        check(term.rows()[24] == "Jméno? [s]:", "question not on the message line")

        # Typed keys reach the line editor; 0x7F is Backspace.
        term.type("Petrx")
        term.keys("BSpace")
        term.type("ů")
        term.keys("Enter")
        check(wait_for(lambda: os.path.exists(dump + ".2")), "answer not taken")
        expected2 = dump_rows(dump + ".2")
        check(any("Ahoj, Petrů" in l for l in expected2), "line editor got the wrong text")
        check(term.wait_for_screen(expected2, 20), "terminal differs from the dump after typing")
        term.keys("q")
        check(term.wait_for_text("exited-0"), "demo did not exit cleanly")
        # The alternate screen is left: no frame of the demo remains.
        check(not term.shows("Přehled"), "alternate screen not left")

    # A crash signal restores the terminal too.
    stty = os.path.join(tmp, "stty.txt")
    ready2 = os.path.join(tmp, "ready2")
    with TmuxSession(tmp, f"{demo} --terminal --ready {ready2} --crash; stty -a > {stty}", name="crash",
                     end_marker=None) as term:
        check(term.started, "second session did not start")
        check(wait_for(lambda: os.path.exists(stty) and os.path.getsize(stty) > 0), "no stty after crash")
        if os.path.exists(stty):
            modes = open(stty).read().split()
            check("icanon" in modes and "echo" in modes and "-icanon" not in modes,
                  "terminal left in raw mode after a crash")
        check(not term.shows("Přehled"), "alternate screen not left after a crash")


if __name__ == "__main__":
    sys.exit(run_peer("console_terminal_", body))
