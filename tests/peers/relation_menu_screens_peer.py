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
from screen_peers import check_close_request, check_paged_choice, run_peer  # noqa: E402

MENU = """\
%mnu

osoby
{0,"r1|pv",3,10,12,30,"Osoby"}
.pr(jmeno, " ", cislo)
%
;vybráno '$exstat' věta '$veta'
.pause 600
bye
"""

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


def body(sestava, tmp, check):
    if not check_paged_choice(sestava, tmp, check, "menus", MENU, "Osoby", "menu"):
        return
    for name, program in CLOSE_PROGRAMS.items():
        check_close_request(sestava, tmp, check, "close_" + name, program, "Čeká")


if __name__ == "__main__":
    sys.exit(run_peer("relation_menu_screens_", body))
