"""The window's icon under a real X server (Xvfb): the program's own icon
from the start, `.loadicon` with an
icon file puts the picture nearest 32 x 32 into the window's _NET_WM_ICON
property, and `.loadicon` without a name the program's own icon.

Run as: python3 console_window_icon_peer.py <path-to-sestava>"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import Checks, skipped, start_xvfb, stop_processes, wait_for  # noqa: E402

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


def icon_property(env, window):
    """Width, height and the first pixels (ARGB) of the window's icon."""
    r = subprocess.run(["xprop", "-id", window, "-notype", "-format", "_NET_WM_ICON", "32c", " = $0+",
                        "_NET_WM_ICON"], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=20)
    _, _, values = r.stdout.partition("=")
    numbers = [int(v) for v in values.replace(",", " ").split() if v.isdigit()]
    return numbers[:2], numbers[2:2 + 4]


def main():
    sestava = os.path.abspath(sys.argv[1])
    if not all(shutil.which(t) for t in ("Xvfb", "xdotool", "xprop")):
        return skipped("Xvfb, xdotool or xprop missing")
    tmp = tempfile.mkdtemp(prefix="window_icon_")
    xvfb, display = start_xvfb()
    app = None
    check = Checks()
    env = dict(os.environ, DISPLAY=display or "", SDL_VIDEODRIVER="x11", HOME=tmp)

    def xdo(*args):
        return subprocess.run(["xdotool", *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=20, text=True)

    def ready(name):
        return wait_for(lambda: os.path.exists(os.path.join(tmp, name)), 60)

    try:
        if not check(display is not None, "Xvfb did not start"):
            raise RuntimeError
        with open(os.path.join(tmp, "ikona.cmd"), "w") as f:
            f.write(COMMANDS)
        with open(os.path.join(tmp, "tabulka.ico"), "wb") as f:
            f.write(icon_file())
        app = subprocess.Popen([sestava, "--window", "ikona.cmd"], cwd=tmp, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not check(ready("ready0.txt"), "program did not start"):
            raise RuntimeError
        r = xdo("search", "--sync", "--name", "Sestava")
        window = r.stdout.split()[0] if r.stdout.split() else None
        if not check(window is not None, "window not found: " + r.stderr):
            raise RuntimeError
        # The program's own icon from the start: a clear corner.
        wait_for(lambda: icon_property(env, window)[0] == [32, 32], 10)
        size, first = icon_property(env, window)
        check(size == [32, 32] and first[:1] == [0], f"icon at start: size {size}, corner {first[:1]}")
        xdo("key", "--window", window, "Return")
        if not check(ready("ready1.txt"), "program did not go on to .loadicon"):
            raise RuntimeError
        size, first = [], []
        wait_for(lambda: icon_property(env, window)[0] == [32, 32], 10)
        size, first = icon_property(env, window)
        check(size == [32, 32], f"icon of the file: size {size}, not the 32 x 32 picture")
        check(first[:1] == [0xFFFF0000], f"icon of the file: first pixel {first[:1]}, not opaque red")

        xdo("key", "--window", window, "Return")
        if not check(ready("ready2.txt"), "program did not go on after the key"):
            raise RuntimeError
        wait_for(lambda: icon_property(env, window)[1][:1] == [0], 10)
        size, first = icon_property(env, window)
        check(size == [32, 32] and first[:1] == [0], f"own icon: size {size}, corner {first[:1]} not clear")
        xdo("key", "--window", window, "Return")
        try:
            code = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"the program did not end (exit {code})")
    except RuntimeError:
        pass
    finally:
        stop_processes(app, xvfb)
        if app and app.stderr and check.failures:
            print("program said:", app.stderr.read().decode(errors="replace"))
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
