"""The program menu bar of `.winmenu` in the three front ends. In the terminal
under tmux, `.waitwinmenu` draws the bar on the top row with the tooltip of
the current item beside its submenu, the item chosen with Down and Enter
runs its command, and the screen then (a menu shown after the choice)
equals the headless dump (--dump) of
the same keys. In the window under Xvfb the bar items sit in the menu strip:
resting the pointer on one shows its tooltip box (red frame) below it, and a
click on an item while `.waitwinmenu` waits ends the text menu and runs the
item's command.

Run as: python3 program_menu_bar_screens_peer.py <path-to-sestava>"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (WINDOW_TOOLS, TmuxSession, WindowSession, raw_rgb,  # noqa: E402
                          read_text, remove_files, run_headless, run_peer, size_of, to_koi8, wait_for)

PROGRAM = """\
.enable substitution
.open 1 chosen.txt
.winmenu
Soubor~Práce se soubory~
  Otevřít~Otevře soubor~, .write 1 "otevírám"
  Zavřít, .write 1 "zavírám"
Konec~Konec práce~, .write 1 "končím"
$
.waitwinmenu co
.write 1 "zvoleno 'co' '$exstat'"
.close 1
.menu(1,12,40,0,0,0,"Hotovo")
;první
;druhá
.endmen
.pause 600
bye
"""
HEADLESS_KEYS = "<DO><DO>\n"
WANT_KEYS = '"zavírám"\n"zvoleno Zavřít 3"'
WANT_CLICK = '"končím"\n"zvoleno Konec 4"'
# The menu strip of the window: the caption "Sestava" (7 glyphs of 8 pixels
# and 3 pixels of padding each side) after a gap of 2, then the bar items.
GLYPH_W, PADDING, GAP, STRIP_MID_Y = 8, 3, 2, 12


def strip_item_centre(index, labels=("Soubor", "Konec")):
    x = GAP + (7 * GLYPH_W + 2 * PADDING) + GAP
    for label in labels[:index]:
        x += len(label) * GLYPH_W + 2 * PADDING + GAP
    return x + (len(labels[index]) * GLYPH_W + 2 * PADDING) // 2, STRIP_MID_Y


def chosen(tmp):
    return read_text(os.path.join(tmp, "chosen.txt"))


def terminal_run(sestava, tmp, expected, check):
    if not check.needs(["tmux"], "terminal part: tmux missing"):
        return
    remove_files(tmp, "chosen.txt")
    with TmuxSession(tmp, f"{sestava} --terminal bar", name="bar") as term:
        if not check(wait_for(lambda: "Soubor" in term.rows()[0] and "Konec" in term.rows()[0]),
                     "terminal: the bar is not on the top row: " + repr(term.rows()[:2])):
            return
        # The bar item's tooltip below it, then the submenu with the tooltip
        # of its first item on the item's row, right of the submenu.
        check(wait_for(lambda: any("Práce se soubory" in l for l in term.rows()[1:4])),
              "terminal: no tooltip below the bar item")
        term.keys("Down")

        def submenu_tip():
            return any("Otevřít" in l and "Otevře soubor" in l and l.index("Otevřít") < l.index("Otevře soubor")
                       for l in term.rows())
        check(wait_for(submenu_tip), "terminal: no tooltip beside the submenu item:\n" + "\n".join(term.rows()[:6]))
        term.keys("Down", "Enter")
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        check(wait_for(lambda: WANT_KEYS in chosen(tmp)), "terminal: chosen " + chosen(tmp))
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")


def window_run(sestava, tmp, check):
    if not check.needs(WINDOW_TOOLS, "window part: Xvfb, xwd, ImageMagick or xdotool missing"):
        return
    remove_files(tmp, "chosen.txt")
    with WindowSession(tmp, check=check) as win:
        if not win.launch(check, sestava, "--window", "bar"):
            return
        time.sleep(0.5)
        # Resting on "Soubor" shows its tooltip box, framed in red, below it.
        x, y = strip_item_centre(0)
        win.move(x, y)
        time.sleep(0.2)
        win.move(x + 1, y)
        time.sleep(1.8)
        shot = win.screenshot("tooltip")
        if check(shot is not None, "no screenshot of the window"):
            w, h = size_of(shot)
            px = raw_rgb(shot, os.path.join(tmp, "tooltip.rgb"))
            red_rows = {i // 3 // w for i in range(0, len(px), 3) if px[i:i + 3] == b"\xff\x00\x00"}
            check(any(r > STRIP_MID_Y for r in red_rows), "no tooltip frame below the strip item")
        # A click on "Konec" ends the text menu the wait shows and runs its
        # command.
        win.click(*strip_item_centre(1))
        check(wait_for(lambda: WANT_CLICK in chosen(tmp), 20), "window: chosen " + repr(chosen(tmp)))
        win.type(" ")
        win.check_ended(check)


def body(sestava, tmp, check):
    to_koi8(sestava, tmp, "bar", PROGRAM)
    _, expected = run_headless(sestava, tmp, "bar", HEADLESS_KEYS, check)
    check(WANT_KEYS in chosen(tmp), "headless: chosen " + repr(chosen(tmp)))
    check(any("Hotovo" in l for l in expected), "the menu shown after the choice is not in the dump")
    terminal_run(sestava, tmp, expected, check)
    window_run(sestava, tmp, check)


if __name__ == "__main__":
    sys.exit(run_peer("program_menu_bar_", body))
