"""A screen form gives the same screen in the terminal as headless: the
record table of tests/e2e/forms/record_table, browsed with Down and Enter
past its bottom row (so that the rows scroll) and left below its last
record, leaves the headless dump (--dump) that tmux shows of `--terminal`
after the same keys.

Run as: python3 form_screens_peer.py <path-to-sestava>"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (TmuxSession, read_text, remove_files, run_headless,  # noqa: E402
                          run_peer, to_koi8)

CASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "forms", "record_table")
# The terminal's keys for the case's key file "<DO><DO>X<CR><CR><DO><DO><DO>".
TERMINAL_KEYS = ("Down", "Down", "X", "Enter", "Enter", "Down", "Down", "Down")
HEADER = "jméno       číslo"


def terminal_run(sestava, tmp, expected, check):
    if not check.needs(["tmux"], "tmux missing"):
        return
    with TmuxSession(tmp, f"{sestava} --terminal form", name="frm", env={"HOME": tmp}) as term:
        if not check(term.wait_for_text(HEADER), "terminal: the table is not shown"):
            return
        for k in TERMINAL_KEYS:
            if len(k) == 1:
                term.type(k)
                time.sleep(0.05)
            else:
                term.keys(k)
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")


def body(sestava, tmp, check):
    # The case's program, held on the screen at its end until a key comes.
    to_koi8(sestava, tmp, "form", read_text(os.path.join(CASE, "case.cmd")) + ".pause 600\nbye\n")
    shutil.copyfile(os.path.join(CASE, "files", "cisla.rvs"), os.path.join(tmp, "cisla.rvs"))
    _, expected = run_headless(sestava, tmp, "form", read_text(os.path.join(CASE, "keys")), check,
                               env=dict(os.environ, HOME=tmp))
    check(any(HEADER in l for l in expected), "the table is not in the dump")
    # The terminal run makes the relation afresh, as the headless run did.
    remove_files(tmp, "cisla.rda", "cisla.ix")
    terminal_run(sestava, tmp, expected, check)


if __name__ == "__main__":
    sys.exit(run_peer("form_screens_", body))
