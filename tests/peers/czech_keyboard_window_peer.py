"""Typing in the window with a Czech keyboard layout: the characters the
desktop's layout makes of the keys arrive, not the letters of the keys'
positions on a US keyboard (where "č" is the key of "4"). Xvfb runs with
`setxkbmap cz`, xdotool types into the window, and the program writes what
its question received to a file.

Run as: python3 czech_keyboard_window_peer.py <path-to-sestava>"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import WindowSession, run_peer, to_koi8, wait_for  # noqa: E402

TYPED = "čšřžýáíé Ab1"

PROGRAM = """\
.enable substitution
.asks t "Napiš"
.open 1 typed.txt
.write 1 ['t']
.close 1
bye
"""


def body(sestava, tmp, check):
    if not check.needs(("Xvfb", "xdotool", "setxkbmap"), "Xvfb, xdotool or setxkbmap missing"):
        return
    to_koi8(sestava, tmp, "typing", PROGRAM)
    with WindowSession(tmp, check=check) as win:
        if not check(win.display is not None, "Xvfb did not start"):
            return
        subprocess.run(["setxkbmap", "-display", win.display, "cz"], check=True, timeout=20, env=win.env)
        app = win.start(sestava, "--window", "typing")
        if not check(win.find_window(), "window did not open"):
            return
        time.sleep(0.5)
        win.type(TYPED, delay=80)
        time.sleep(0.3)
        win.keys("Return")
        typed = os.path.join(tmp, "typed.txt")
        if not check(wait_for(lambda: os.path.exists(typed) and app.poll() is not None, 30),
                     "the program did not write what it received and end"):
            return
        # Written as a Linux program writes text: UTF-8.
        got = open(typed, "rb").read().decode("utf-8").rstrip("\n")
        check(got == f"[{TYPED}]", f"received {got!r}, typed {TYPED!r}")


if __name__ == "__main__":
    sys.exit(run_peer("sestava-kbd-", body))
