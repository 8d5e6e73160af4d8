"""Menus give the same screen in the three front ends: a menu chosen with
Down and Enter and a menu chosen with two clicks leave the headless dump
(--dump) that tmux shows of `--terminal`, and the headless picture (--png)
that a screenshot of `--window` under Xvfb shows, the clicks made there with
xdotool. tmux cannot click for a test (what send-keys sends is keys), so the
terminal chooses the same item of the second menu with the keys; its SGR
mouse reports are tested on the terminal's input parser.

Run as: python3 menu_screens_peer.py <path-to-sestava>"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (CELL_HEIGHT, CELL_WIDTH, WINDOW_TOOLS, TmuxSession, WindowSession,  # noqa: E402
                          check_close_request, compare_cells, run_headless, run_peer,
                          strip_height, to_koi8)

PROGRAM = """\
.enable substitution
.bigmen(0,"r2",3,10,7,24,"Barvy","Esc - konec")
;červená
;zelená
;modrá
;žlutá
.askn b
.menu(1,12,40,0,0,0,"Vyber")
;první
;druhá
;třetí
.askn k
;barva='b' kliknutí='k'
.pause 600
bye
"""
CLICK_ROW, CLICK_COLUMN = 15, 43   # the third item of the second menu, cells from 1
HEADLESS_KEYS = f"<DO><DO>\n<@lc:{CLICK_ROW}:{CLICK_COLUMN}><@lc:{CLICK_ROW}:{CLICK_COLUMN}>"
WANT = "barva=3 kliknutí=3"

# A list whose exit key is not Esc waits when the close request comes: the
# list ends all the same and so does the program, in order.
CLOSE_PROGRAM = """\
.enable substitution
.open 1 written.txt
.write 1 "before"
.setmen(316,0,0,0,0,0)
.menu(1,3,5,0,0,0,"Čeká")
;a
;b
.askn v
.write 1 "after 'v'"
"""


def terminal_run(sestava, tmp, expected, check):
    if not check.needs(["tmux"], "terminal part: tmux missing"):
        return
    with TmuxSession(tmp, f"{sestava} --terminal menus", name="men") as term:
        if not check(term.wait_for_text("Barvy"), "terminal: the first menu is not shown"):
            return
        term.keys("Down", "Down", "Enter")
        if not check(term.wait_for_text("Vyber"), "terminal: the second menu is not shown"):
            return
        term.keys("Down", "Down", "Enter")
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")
    check_close_request(sestava, tmp, check, "close", CLOSE_PROGRAM, "Čeká")


def window_run(sestava, tmp, png, check):
    if not check.needs(WINDOW_TOOLS, "window part: Xvfb, xwd, ImageMagick or xdotool missing"):
        return
    with WindowSession(tmp, check=check) as win:
        if not win.launch(check, sestava, "--window", "menus"):
            return
        time.sleep(0.5)
        win.keys("Down", "Down", "Return")
        time.sleep(0.5)
        first = win.screenshot("before")
        if not check(first is not None, "no screenshot of the window"):
            return
        strip = strip_height(first, png)
        x, y = (CLICK_COLUMN - 1) * CELL_WIDTH + 4, strip + (CLICK_ROW - 1) * CELL_HEIGHT + 8
        for _ in range(2):
            win.click(x, y)
            time.sleep(0.3)
        time.sleep(1.0)
        shot = win.screenshot("after")
        if not check(shot is not None, "no screenshot of the window"):
            return
        check(*compare_cells(shot, png))
        win.type(" ")
        win.check_ended(check)


def body(sestava, tmp, check):
    to_koi8(sestava, tmp, "menus", PROGRAM)
    png = os.path.join(tmp, "raster.png")
    out, expected = run_headless(sestava, tmp, "menus", HEADLESS_KEYS, check, png)
    check(WANT in out, "headless choices: " + out)
    check(any("Barvy" in l for l in expected), "the kept menu is not in the dump")
    terminal_run(sestava, tmp, expected, check)
    window_run(sestava, tmp, png, check)


if __name__ == "__main__":
    sys.exit(run_peer("menu_screens_", body))
