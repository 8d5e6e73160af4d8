"""The data entry form in the terminal front end under tmux and in the
window under Xvfb: three records entered, one corrected and one deleted
with the same keys as the headless run, after which the terminal shows what
the headless dump (--dump) holds and a screenshot of the window what the
headless picture (--png) holds: the relation listed with the deleted record
marked.

Run as: python3 entry_form_terminal_peer.py <path-to-sestava>"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (WINDOW_TOOLS, TmuxSession, WindowSession, compare_cells, run_headless,  # noqa: E402
                          run_peer, to_koi8, wait_for)

PROGRAM = """\
.enable substitution
vst osoby.rvf osoby
_openr o osoby.rvf osoby
_list o
_close o
_openrw f osoby.rvf osoby
_read f 2
;hotovo
_vstbegin f
.pause 600
bye
"""
# One clock for every run, so that the relations they write agree byte for byte.
CLOCK = {"SESTAVA_CLOCK": "2027-01-03 09:05:07"}
STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
# (headless key text, tmux send-keys arguments); None sends the text literally.
STEPS = [
    ("1\nAdam\n10.50\n", None), ("<IN>", "IC"), ("\n", "Enter"),
    ("2\nBára\n20\n", None), ("<IN>", "IC"), ("\n", "Enter"),
    ("3\nCyril\n30\n", None), ("<SN>", "PageUp"), ("\n", "Enter"),
    ("<DO>", "Down"), ("Barbora\n", None), ("<F2>", "F2"), ("<SN>", "PageUp"),
    ("<DE>", "DC"), ("\n", "Enter"), ("<ESC>", "Escape"),
]
# tmux key names as xdotool names them.
X_KEYS = {"IC": "Insert", "Enter": "Return", "PageUp": "Prior", "Down": "Down", "F2": "F2", "DC": "Delete",
          "Escape": "Escape"}


def same_relation(a, b):
    """Byte for byte, but for the header's creation and update times (bytes
    0x36 to 0x3D), which follow the real clock."""
    def masked(d):
        with open(os.path.join(d, "osoby.rda"), "rb") as f:
            data = bytearray(f.read())
        data[0x36:0x3E] = bytes(8)
        return bytes(data)
    return masked(a) == masked(b)


def terminal_run(sestava, tmp, expected, check):
    if not check.needs(["tmux"], "tmux missing"):
        return
    with TmuxSession(tmp, f"{sestava} --terminal form", name="vst", env=CLOCK) as term:
        if not check(term.wait_for_text("osoby"), "the form is not shown"):
            return
        for text, name in STEPS:
            if name is None:
                for ch in text:
                    if ch == "\n":
                        term.keys("Enter", pause=0)
                    else:
                        term.type(ch)
                    time.sleep(0.03)
            else:
                term.keys(name, pause=0)
            time.sleep(0.15)
        check(term.wait_for_screen(expected), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")
        check(same_relation(tmp, os.path.join(tmp, "headless")), "the terminal run wrote another relation")


def window_run(sestava, tmp, png, check):
    if not check.needs(WINDOW_TOOLS, "window part: Xvfb, xwd, ImageMagick or xdotool missing"):
        return
    window = os.path.join(tmp, "window")
    with WindowSession(window, env=CLOCK, check=check) as win:
        if not win.launch(check, sestava, "--window", "form"):
            return
        time.sleep(0.5)
        for text, name in STEPS:
            if name is None:
                for ch in text:
                    if ch == "\n":
                        win.keys("Return", pause=0)
                    else:
                        win.type(ch, delay=20)
                    time.sleep(0.03)
            else:
                win.keys(X_KEYS[name], pause=0)
            time.sleep(0.15)

        # The window shows the listing once the relation is listed, while
        # the program waits at .pause; only the caret may still differ.
        state = {}

        def same():
            shot = win.screenshot("window")
            if shot is None:
                return False
            ok, state["message"] = compare_cells(shot, png, "the headless picture")
            return ok

        ok = wait_for(same, 40, 0.5)
        if not ok and "message" in state:
            print("window:", state["message"])
        check(ok, "the window differs from the headless picture")
        win.type(" ")
        if win.check_ended(check):
            check(same_relation(window, os.path.join(tmp, "headless")), "the window run wrote another relation")


def body(sestava, tmp, check):
    headless, window = os.path.join(tmp, "headless"), os.path.join(tmp, "window")
    for d in (tmp, headless, window):
        os.makedirs(d, exist_ok=True)
        to_koi8(sestava, d, "form", PROGRAM)
        with open(os.path.join(d, "osoby.rvf"), "w", encoding="ascii") as f:
            f.write(STRUCTURE)
    png = os.path.join(tmp, "raster.png")
    out, expected = run_headless(sestava, headless, "form", "".join(text for text, _ in STEPS) + " ", check,
                                 png=png, env=dict(os.environ, **CLOCK))
    check("Barbora" in out and "Zrušen" in out, "headless listing: " + out)
    check(any("hotovo" in l for l in expected), "the listing is not in the dump")
    check(any("Barbora" in l for l in expected), "the form over the corrected record is not in the dump")
    terminal_run(sestava, tmp, expected, check)
    window_run(sestava, tmp, png, check)


if __name__ == "__main__":
    sys.exit(run_peer("entry_form_", body))
