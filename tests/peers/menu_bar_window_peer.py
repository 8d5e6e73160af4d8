"""The menu bar strip of the window under a real X server (Xvfb), driven
with xdotool: toolbar clicks reach a command file's `$key` wait, the
pop-up menu's about box is shown by the interpreter and eats its own key,
and "Konec" ends the program in order.

Run as: python3 menu_bar_window_peer.py <path-to-sestava>
With MENU_BAR_KEEP_SHOTS=<dir> the screenshots are kept there."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import skipped, start_xvfb, stop_processes, wait_for  # noqa: E402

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




def main():
    sestava = os.path.abspath(sys.argv[1])
    tools = [shutil.which(t) for t in ("Xvfb", "xwd", "xdotool", "convert")]
    if not all(tools):
        return skipped("Xvfb, xwd, xdotool or ImageMagick missing")
    tmp = tempfile.mkdtemp(prefix="menu_bar_window_")
    xvfb, display = start_xvfb("1280x1024x24")
    app = None
    failures, passed = [], 0
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", HOME=tmp)
    keep = os.environ.get("MENU_BAR_KEEP_SHOTS")

    def check(cond, what):
        nonlocal passed
        if cond:
            passed += 1
        else:
            failures.append(what)
            print("FAIL:", what)
        return cond

    def xdo(*args):
        return subprocess.run(["xdotool", *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=20, text=True)

    def click(window, x, y):
        xdo("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.15)
        xdo("click", "1")

    def shot(name):
        path = os.path.join(tmp, name + ".xwd")
        with open(path, "wb") as f:
            r = subprocess.run(["xwd", "-display", display, "-root", "-silent"], stdout=f,
                               stderr=subprocess.PIPE, timeout=30)
        if r.returncode == 0:
            png = os.path.join(tmp, name + ".png")
            subprocess.run(["convert", f"xwd:{path}", png], check=True, timeout=30)
            if keep:
                os.makedirs(keep, exist_ok=True)
                shutil.copy(png, keep)

    def key_file(name):
        p = os.path.join(tmp, name)
        if not wait_for(lambda: os.path.exists(p) and os.path.getsize(p) > 0, 40):
            return None
        time.sleep(0.1)
        return open(p, "rb").read().decode("ascii", "replace").strip()

    try:
        check(display is not None, "Xvfb did not start")
        cmd = os.path.join(tmp, "klik.cmd")
        with open(cmd, "w") as f:
            f.write(COMMANDS)
        app = subprocess.Popen([sestava, "--window", "klik.cmd"], cwd=tmp, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not check(wait_for(lambda: os.path.exists(os.path.join(tmp, "ready.txt")), 60), "program did not start"):
            raise RuntimeError("no start")
        r = xdo("search", "--sync", "--name", "Sestava")
        window = r.stdout.split()[0] if r.stdout.split() else None
        if not check(window is not None, "window not found: " + r.stderr):
            raise RuntimeError("no window")
        time.sleep(0.5)

        click(window, F2_X, STRIP_Y)
        check(key_file("k1.txt") == "316", "the F2 button did not deliver key 316")

        # The pointer resting on a button shows its tooltip after a second.
        xdo("mousemove", "--window", window, str(ESC_X), str(STRIP_Y))
        time.sleep(0.2)
        xdo("mousemove", "--window", window, str(ESC_X + 1), str(STRIP_Y))
        time.sleep(1.6)
        shot("tooltip")
        xdo("click", "1")
        check(key_file("k2.txt") == "27", "the Esc button did not deliver key 27")

        # The about box: shown by the interpreter at its key wait; Enter
        # closes it and does not reach the command file.
        click(window, CAPTION_X, STRIP_Y)
        time.sleep(0.4)
        shot("menu")
        click(window, MENU_X, ABOUT_Y)
        time.sleep(0.8)
        shot("about")
        xdo("key", "--window", window, "Return")
        time.sleep(0.4)
        click(window, COPY_X, STRIP_Y)
        check(key_file("k3.txt") == "15", "the about box did not take its Enter, or Kop gave no Ctrl+O")

        # "Konec" ends the program through the close protocol: the waiting
        # `$key` answers Esc and the program ends in order.
        click(window, CAPTION_X, STRIP_Y)
        time.sleep(0.4)
        click(window, MENU_X, END_Y)
        try:
            code = app.wait(timeout=15)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, f"the program did not end after Konec (exit {code})")
    except RuntimeError:
        pass
    finally:
        stop_processes(app, xvfb)
        if app and app.stderr:
            err = app.stderr.read().decode(errors="replace")
            if failures and err:
                print("program said:", err)
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
