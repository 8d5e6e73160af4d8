"""Typing in the window with a Czech keyboard layout: the characters the
desktop's layout makes of the keys arrive, not the letters of the keys'
positions on a US keyboard (where "č" is the key of "4"). Xvfb runs with
`setxkbmap cz`, xdotool types into the window, and the program writes what
its question received to a file.

Run as: python3 czech_keyboard_window_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import skipped, start_xvfb, stop_processes, wait_for  # noqa: E402

TYPED = "čšřžýáíé Ab1"

PROGRAM = """\
.enable substitution
.asks t "Napiš"
.open 1 typed.txt
.write 1 ['t']
.close 1
bye
"""


def main():
    sestava = os.path.abspath(sys.argv[1])
    tools = [shutil.which(t) for t in ("Xvfb", "xdotool", "setxkbmap")]
    if not all(tools):
        return skipped("Xvfb, xdotool or setxkbmap missing")
    with tempfile.TemporaryDirectory(prefix="sestava-kbd-") as tmp:
        src = os.path.join(tmp, "typing.u8")
        with open(src, "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sestava, "--to-koi8", src, os.path.join(tmp, "typing.cmd")], check=True, timeout=30)
        xvfb, display = start_xvfb("1024x768x24")
        app = None
        try:
            if display is None:
                print("FAIL: Xvfb did not start")
                return 1
            env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
            subprocess.run(["setxkbmap", "-display", display, "cz"], check=True, timeout=20, env=env)
            app = subprocess.Popen([sestava, "--window", "typing"], cwd=tmp, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

            def xdo(*args):
                return subprocess.run(["xdotool", *args], env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, timeout=20)

            wid = []

            def found():
                wid[:] = xdo("search", "--name", "^Sestava").stdout.split()
                return bool(wid)

            if not wait_for(found, 60):
                print("FAIL: window did not open")
                return 1
            xdo("windowfocus", "--sync", wid[0])
            time.sleep(0.5)
            xdo("type", "--delay", "80", TYPED)
            time.sleep(0.3)
            xdo("key", "Return")
            typed = os.path.join(tmp, "typed.txt")
            if not wait_for(lambda: os.path.exists(typed) and app.poll() is not None, 30):
                print("FAIL: the program did not write what it received and end")
                return 1
            # Written as a Linux program writes text: UTF-8.
            got = open(typed, "rb").read().decode("utf-8").rstrip("\n")
            if got != f"[{TYPED}]":
                print(f"FAIL: received {got!r}, typed {TYPED!r}")
                return 1
            print("ok: the window received", TYPED)
            return 0
        finally:
            stop_processes(app, xvfb)


if __name__ == "__main__":
    sys.exit(main())
