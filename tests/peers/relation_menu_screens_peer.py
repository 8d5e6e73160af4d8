"""A menu over the records of a relation (`%mnu`) gives the same screen in the
terminal as headless: two hundred records paged through twice, moved down
one and chosen, the menu kept on the screen; the pane tmux shows of
`--terminal` must equal the headless dump (--dump) of the same keys. A close
request (SIGTERM) ends the program in order while such a menu waits (its
exit key is not Esc) and while `.waitwinmenu` waits for the program menu bar.

Run as: python3 relation_menu_screens_peer.py <path-to-sestava>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (TmuxSession, check_close_request, missing_tools, remove_files,  # noqa: E402
                          run_headless, run_peer, to_koi8)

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


def terminal_run(sestava, tmp, expected, check):
    if missing_tools("tmux"):
        check.skip("tmux missing")
        return
    remove_files(tmp, "osoby.rda")
    with TmuxSession(tmp, f"{sestava} --terminal menus", name="mnu") as term:
        if not check(term.wait_for_text("Osoby"), "terminal: the menu is not shown"):
            return
        term.keys(*TMUX_KEYS)
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")
    for name, program in CLOSE_PROGRAMS.items():
        check_close_request(sestava, tmp, check, "close_" + name, program, "Čeká")


def body(sestava, tmp, check):
    with open(os.path.join(tmp, "osoby.rvs"), "w") as f:
        f.write(STRUCTURE)
    to_koi8(sestava, tmp, "menus", PROGRAM)
    out, expected = run_headless(sestava, tmp, "menus", HEADLESS_KEYS, check)
    check(WANT in out, "headless choice: " + out)
    check(any("Osoby" in l for l in expected), "the kept menu is not in the dump")
    terminal_run(sestava, tmp, expected, check)


if __name__ == "__main__":
    sys.exit(run_peer("relation_menu_screens_", body))
