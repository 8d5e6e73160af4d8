"""A list over the records of a relation gives the same screen in the
terminal as headless: two hundred records paged through twice, moved down
one and chosen, with the window kept; the pane tmux shows of `--terminal`
must equal the headless dump (--dump) of the same keys.

Run as: python3 list_screens_peer.py <path-to-sestava>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import check_paged_choice, run_peer  # noqa: E402

LIST = """\
_openr o osoby.rvs osoby
_list o, "r1|pv", 3, 10, 12, 30, "Osoby"
;vybráno '$exstat' věta 'o.cislo'
.pause 600
bye
"""


def body(sestava, tmp, check):
    check_paged_choice(sestava, tmp, check, "lists", LIST, "Osoby", "list")


if __name__ == "__main__":
    sys.exit(run_peer("list_screens_", body))
