"""The window's icon under a real X server (Xvfb): the program's own icon
from the start, `.loadicon` with an
icon file puts the picture nearest 32 x 32 into the window's _NET_WM_ICON
property, and `.loadicon` without a name the program's own icon.

Run as: python3 console_window_icon_peer.py <path-to-sestava>"""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import WindowSession, run_peer, wait_for  # noqa: E402

COMMANDS = """.open 1 ready0.txt
.write 1 ready
.close 1
$key
.loadicon tabulka.ico
.open 1 ready1.txt
.write 1 ready
.close 1
$key
.loadicon ;
.open 1 ready2.txt
.write 1 ready
.close 1
$key
bye
"""


def bitmap32(side, bgra):
    header = struct.pack("<IiiHHIIiiII", 40, side, side * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + bytes(bgra) * (side * side) + b"\0" * (((side + 31) // 32) * 4 * side)


def icon_file():
    """16 x 16 blue and 32 x 32 red: the window must get the red one."""
    pictures = [(16, bitmap32(16, (255, 0, 0, 255))), (32, bitmap32(32, (0, 0, 255, 255)))]
    out = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for side, p in pictures:
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(p), offset)
        offset += len(p)
    return out + b"".join(p for _, p in pictures)


def icon_property(win):
    """Width, height and the first pixels (ARGB) of the window's icon."""
    r = subprocess.run(["xprop", "-id", win.window, "-notype", "-format", "_NET_WM_ICON", "32c", " = $0+",
                        "_NET_WM_ICON"], env=win.env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=20)
    _, _, values = r.stdout.partition("=")
    numbers = [int(v) for v in values.replace(",", " ").split() if v.isdigit()]
    return numbers[:2], numbers[2:2 + 4]


def body(sestava, tmp, check):
    if not check.needs(("Xvfb", "xdotool", "xprop"), "Xvfb, xdotool or xprop missing"):
        return

    def ready(name):
        return wait_for(lambda: os.path.exists(os.path.join(tmp, name)), 60)

    with WindowSession(tmp, env={"HOME": tmp}, check=check) as win:
        if not check(win.display is not None, "Xvfb did not start"):
            return
        with open(os.path.join(tmp, "ikona.cmd"), "w") as f:
            f.write(COMMANDS)
        with open(os.path.join(tmp, "tabulka.ico"), "wb") as f:
            f.write(icon_file())
        win.start(sestava, "--window", "ikona.cmd")
        if not check(ready("ready0.txt"), "program did not start"):
            return
        if not check(win.find_window(), "window not found"):
            return
        # The program's own icon from the start: a clear corner.
        wait_for(lambda: icon_property(win)[0] == [32, 32], 10)
        size, first = icon_property(win)
        check(size == [32, 32] and first[:1] == [0], f"icon at start: size {size}, corner {first[:1]}")
        win.xdo("key", "--window", win.window, "Return")
        if not check(ready("ready1.txt"), "program did not go on to .loadicon"):
            return
        wait_for(lambda: icon_property(win)[0] == [32, 32], 10)
        size, first = icon_property(win)
        check(size == [32, 32], f"icon of the file: size {size}, not the 32 x 32 picture")
        check(first[:1] == [0xFFFF0000], f"icon of the file: first pixel {first[:1]}, not opaque red")

        win.xdo("key", "--window", win.window, "Return")
        if not check(ready("ready2.txt"), "program did not go on after the key"):
            return
        wait_for(lambda: icon_property(win)[1][:1] == [0], 10)
        size, first = icon_property(win)
        check(size == [32, 32] and first[:1] == [0], f"own icon: size {size}, corner {first[:1]} not clear")
        win.xdo("key", "--window", win.window, "Return")
        code = win.wait_program()
        check(code == 0, f"the program did not end (exit {code})")


if __name__ == "__main__":
    sys.exit(run_peer("window_icon_", body))
