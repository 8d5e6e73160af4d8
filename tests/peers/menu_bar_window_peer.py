"""The menu bar strip of the window under a real X server (Xvfb), driven
with xdotool: toolbar clicks reach a command file's `$key` wait, the
pop-up menu's about box is shown by the interpreter and eats its own key,
and "Konec" ends the program in order.

Run as: python3 menu_bar_window_peer.py <path-to-sestava>
With MENU_BAR_KEEP_SHOTS=<dir> the screenshots are kept there."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import WindowSession, run_peer, wait_for  # noqa: E402

# Where the strip puts its parts for the 14-row screen font (8 x 14 glyphs,
# 3 pixels padding, 2 pixels gap and margin): window pixels, the centres of
# the buttons. Their rectangles are pinned by tests/console/menu_bar_test.cpp.
STRIP_Y = 12
CAPTION_X = 33
F2_X = 189        # "F2": key 0x13C
COPY_X = 249      # "Kop": key 0x0F (Ctrl+O)
ESC_X = 549       # "Esc": key 0x1B
MENU_X = 40
ABOUT_Y = 102     # "O aplikaci Bexol"
END_Y = 149       # "Konec"

COMMANDS = """.es
.open 1 ready.txt
.write 1 ready
.close 1
$key
.open 1 k1.txt
.write 1 '$strlen'
.close 1
$key
.open 1 k2.txt
.write 1 '$strlen'
.close 1
$key
.open 1 k3.txt
.write 1 '$strlen'
.close 1
$key
.open 1 k4.txt
.write 1 '$strlen'
.close 1
"""


def key_file(tmp, name):
    """What the command file wrote to NAME after its `$key` took a key."""
    p = os.path.join(tmp, name)
    if not wait_for(lambda: os.path.exists(p) and os.path.getsize(p) > 0, 40):
        return None
    time.sleep(0.1)
    return open(p, "rb").read().decode("ascii", "replace").strip()


def body(sestava, tmp, check):
    if not check.needs(("Xvfb", "xwd", "xdotool", "convert"), "Xvfb, xwd, xdotool or ImageMagick missing"):
        return
    keep = os.environ.get("MENU_BAR_KEEP_SHOTS")
    with open(os.path.join(tmp, "klik.cmd"), "w") as f:
        f.write(COMMANDS)
    with WindowSession(tmp, "1280x1024x24", env={"HOME": tmp}, check=check) as win:
        def shot(name):
            png = win.screenshot(name, whole_screen=True)
            if png and keep:
                os.makedirs(keep, exist_ok=True)
                shutil.copy(png, keep)

        def click(x, y):
            win.click(x, y, settle=0.15)

        if not check(win.display is not None, "Xvfb did not start"):
            return
        win.start(sestava, "--window", "klik.cmd")
        if not check(wait_for(lambda: os.path.exists(os.path.join(tmp, "ready.txt")), 60), "program did not start"):
            return
        if not check(win.find_window(), "window not found"):
            return
        time.sleep(0.5)

        click(F2_X, STRIP_Y)
        check(key_file(tmp, "k1.txt") == "316", "the F2 button did not deliver key 316")

        # The pointer resting on a button shows its tooltip after a second.
        win.move(ESC_X, STRIP_Y)
        time.sleep(0.2)
        win.move(ESC_X + 1, STRIP_Y)
        time.sleep(1.6)
        shot("tooltip")
        win.xdo("click", "1")
        check(key_file(tmp, "k2.txt") == "27", "the Esc button did not deliver key 27")

        # The about box: shown by the interpreter at its key wait; Enter
        # closes it and does not reach the command file.
        click(CAPTION_X, STRIP_Y)
        time.sleep(0.4)
        shot("menu")
        click(MENU_X, ABOUT_Y)
        time.sleep(0.8)
        shot("about")
        win.xdo("key", "--window", win.window, "Return")
        time.sleep(0.4)
        click(COPY_X, STRIP_Y)
        check(key_file(tmp, "k3.txt") == "15", "the about box did not take its Enter, or Kop gave no Ctrl+O")

        # "Konec" ends the program through the close protocol: the waiting
        # `$key` answers Esc and the program ends in order.
        click(CAPTION_X, STRIP_Y)
        time.sleep(0.4)
        click(MENU_X, END_Y)
        code = win.wait_program()
        check(code == 0, f"the program did not end after Konec (exit {code})")


if __name__ == "__main__":
    sys.exit(run_peer("menu_bar_window_", body))
