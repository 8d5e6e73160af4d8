"""A list over the records of a relation gives the same screen in the
terminal as headless: two hundred records paged through twice, moved down
one and chosen, with the window kept; the pane tmux shows of `--terminal`
must equal the headless dump (--dump) of the same keys.

Run as: python3 list_screens_peer.py <path-to-sestava>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import TmuxSession, missing_tools, remove_files, run_headless, run_peer, to_koi8  # noqa: E402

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
    if missing_tools("tmux"):
        check.skip("tmux missing")
        return
    remove_files(tmp, "osoby.rda")
    with TmuxSession(tmp, f"{sestava} --terminal lists", name="lst") as term:
        if not check(term.wait_for_text("Osoby"), "terminal: the list is not shown"):
            return
        term.keys(*TMUX_KEYS)
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")


def body(sestava, tmp, check):
    with open(os.path.join(tmp, "osoby.rvs"), "w") as f:
        f.write(STRUCTURE)
    to_koi8(sestava, tmp, "lists", PROGRAM)
    out, expected = run_headless(sestava, tmp, "lists", HEADLESS_KEYS, check)
    check(WANT in out, "headless choice: " + out)
    check(any("Osoby" in l for l in expected), "the kept list is not in the dump")
    terminal_run(sestava, tmp, expected, check)


if __name__ == "__main__":
    sys.exit(run_peer("list_screens_", body))
