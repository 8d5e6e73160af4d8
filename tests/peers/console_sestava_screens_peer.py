"""The same command file and the same keys give the same screen in all three
front ends: the headless dump (--dump) is what tmux shows of `--terminal`,
and the headless picture (--png) is, pixel for pixel but the caret, a
screenshot of `--window` under Xvfb. The program covers Czech text, a
double frame, colours, a window wider than the screen, questions answered
by keys, the line editor (insert, overwrite, Home, End, Backspace) and a
message box.

Run as: python3 console_sestava_screens_peer.py <path-to-sestava>"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (WINDOW_TOOLS, TmuxSession, WindowSession, check_close_request,  # noqa: E402
                          compare_cells, run_headless, run_peer, size_of, to_koi8)

PROGRAM = """\
.es
.okno(1,2,3,9,44,30,31,2)
;Příliš žluťoučký kůň úpěl ďábelské ódy
;ČŠŘŽÝÁÍÉ ěščřžýáíé ůú ťď ň
.win1(12,30,6,34,79,78," Nahoře ","Dole")
.asks jm "Jméno"
.ask ok "Pokračovat"
.askn n "Počet"
.asks t "Úprava"
;jm='jm' ok='ok' n='n'
;t='t'
.messagebox "Otázka","Uložit změny?",3,4,1
;tlačítko '$strlen'
.okno(2,19,1,4,140,0,112,1)
;široké okno
.pause 600
bye
"""

# Each step: what the message line shows when the program waits, the keys
# as the key file writes them, and the same keys as tmux and xdotool name them.
STEPS = [
    ("Jméno? [s]:", "Petr\n", [("text", "Petr"), ("key", "Enter")]),
    ("Pokračovat? [n/a]:", "a\n", [("text", "a"), ("key", "Enter")]),
    ("Počet? [d]:", "x\n42\n", [("text", "x"), ("key", "Enter"), ("wait", "Počet? [d]:"),
                               ("text", "42"), ("key", "Enter")]),
    ("Úprava? [s]:", "abcd<ZA>X<KO><BS><IN><VL><VL>YZ\n",
     [("text", "abcd"), ("key", "Home"), ("text", "X"), ("key", "End"), ("key", "BSpace"),
      ("key", "Insert"), ("key", "Left"), ("key", "Left"), ("text", "YZ"), ("key", "Enter")]),
    ("Otázka", "<VP>\n", [("key", "Right"), ("key", "Enter")]),
]

TMUX_KEYS = {"Enter": "Enter", "Home": "Home", "End": "End", "BSpace": "BSpace", "Insert": "IC",
             "Left": "Left", "Right": "Right"}
X_KEYS = {"Enter": "Return", "Home": "Home", "End": "End", "BSpace": "BackSpace", "Insert": "Insert",
          "Left": "Left", "Right": "Right"}

# A close request (SIGTERM) while a question waits: the question answers
# Esc, the program ends in order and its file is complete.
CLOSE_PROGRAM = """\
.open 1 written.txt
.write 1 "before"
.asks x "Waiting"
.write 1 "after"
"""


def terminal_run(sestava, tmp, expected, check):
    if not check.needs(["tmux"], "terminal part: tmux missing"):
        return
    with TmuxSession(tmp, f"{sestava} --terminal screens", name="scr") as term:
        for prompt, _, keys in STEPS:
            if not check(term.wait_for_text(prompt), f"terminal: {prompt!r} not shown"):
                return
            for kind, value in keys:
                if kind == "wait":
                    term.wait_for_text(value)
                elif kind == "text":
                    term.type(value)
                else:
                    term.keys(TMUX_KEYS[value], pause=0)
                time.sleep(0.05)
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")
    check_close_request(sestava, tmp, check, "close", CLOSE_PROGRAM, "Waiting? [s]:",
                        lambda text: "before" in text and "after" not in text)


def window_run(sestava, tmp, png, check):
    if not check.needs(WINDOW_TOOLS, "window part: Xvfb, xwd, ImageMagick or xdotool missing"):
        return
    with WindowSession(tmp, check=check) as win:
        if not win.launch(check, sestava, "--window", "screens"):
            return
        time.sleep(0.5)
        for _, _, keys in STEPS:
            for kind, value in keys:
                if kind == "wait":
                    time.sleep(0.3)
                elif kind == "text":
                    win.type(value, delay=60)
                else:
                    win.keys(X_KEYS[value], pause=0)
                time.sleep(0.15)
            time.sleep(0.4)
        time.sleep(1.0)
        shot = win.screenshot("window")
        if not check(shot is not None, "no screenshot of the window"):
            return
        if os.environ.get("CONSOLE_KEEP_SHOT"):
            shutil.copy(shot, os.environ["CONSOLE_KEEP_SHOT"])
            shutil.copy(png, os.environ["CONSOLE_KEEP_SHOT"] + ".raster.png")
        # The window shows the menu bar strip above the raster (as wide as
        # the raster): the cells are the rest, below it.
        (sw, sh), (rw, rh) = size_of(shot), size_of(png)
        check(sw == rw and sh >= rh, f"window {(sw, sh)} vs raster {(rw, rh)}")
        check(*compare_cells(shot, png))
        win.type(" ")
        win.check_ended(check)


def body(sestava, tmp, check):
    to_koi8(sestava, tmp, "screens", PROGRAM)
    png = os.path.join(tmp, "raster.png")
    out, expected = run_headless(sestava, tmp, "screens", "".join(s[1] for s in STEPS), check, png)
    check("jm=Petr ok=y n=42" in out, "answers not stored: " + out)
    check("t=XaYZ" in out, "line editor gave the wrong text: " + out)
    check("tlačítko 7" in out, "message box answered wrongly: " + out)
    check(any("╔═" in l for l in expected) and any("Příliš žluťoučký kůň" in l for l in expected),
          "double frame or Czech text missing from the dump")
    check(any(l.startswith("┌") and l.endswith("┐") and len(l) == 80 for l in expected),
          "the wide window is not the screen's width")
    check(any(l.startswith("│široké okno") for l in expected), "no text in the wide window")
    terminal_run(sestava, tmp, expected, check)
    window_run(sestava, tmp, png, check)


if __name__ == "__main__":
    sys.exit(run_peer("console_screens_", body))
