"""The window front end under a real X server (Xvfb): a screenshot of the
window must be, pixel for pixel, the PNG the headless renderer writes for
the same screen.

Run as: python3 console_window_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import raw_rgb, size_of, skipped, start_xvfb, stop_processes, wait_for  # noqa: E402


def main():
    sestava = os.path.abspath(sys.argv[1])
    demo = os.path.join(os.path.dirname(sestava), "console_demo")
    tools = [shutil.which(t) for t in ("Xvfb", "xwd", "convert", "identify")]
    if not os.path.exists(demo):
        print("FAIL: console_demo was not built beside sestava")
        return 1
    if not all(tools):
        return skipped("Xvfb, xwd or ImageMagick missing")
    tmp = tempfile.mkdtemp(prefix="console_window_")
    xvfb, display = start_xvfb("1024x768x24")
    app = None
    failures, passed = [], 0

    def check(cond, what):
        nonlocal passed
        if cond:
            passed += 1
        else:
            failures.append(what)
            print("FAIL:", what)

    try:
        check(display is not None, "Xvfb did not start")
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
        png = os.path.join(tmp, "raster.png")
        ready = os.path.join(tmp, "ready")
        app = subprocess.Popen([demo, "--window", "--png", png, "--ready", ready], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        check(wait_for(lambda: os.path.exists(ready), 60), "window did not open")
        time.sleep(0.5)
        shot = os.path.join(tmp, "window.xwd")
        with open(shot, "wb") as f:
            r = subprocess.run(["xwd", "-display", display, "-name", "Sestava", "-silent"], stdout=f,
                               stderr=subprocess.PIPE, timeout=30)
        check(r.returncode == 0, "no screenshot of the window: " + r.stderr.decode(errors="replace"))
        if r.returncode == 0:
            shot_png = os.path.join(tmp, "window.png")
            subprocess.run(["convert", f"xwd:{shot}", shot_png], check=True, timeout=30)
            check(size_of(shot_png) == size_of(png), f"window {size_of(shot_png)} vs raster {size_of(png)}")
            a = raw_rgb(shot_png, os.path.join(tmp, "a.rgb"))
            b = raw_rgb(png, os.path.join(tmp, "b.rgb"))
            # Every pixel is the raster's, except the caret that the window
            # draws over the cell it stands in.
            cx, cy, cw, ch = (int(v) for v in open(ready).read().split())
            width = size_of(png)[0]
            outside, inside = 0, 0
            for i in range(0, min(len(a), len(b)), 3):
                if a[i:i + 3] != b[i:i + 3]:
                    x, y = (i // 3) % width, (i // 3) // width
                    if cx <= x < cx + cw and cy <= y < cy + ch:
                        inside += 1
                    else:
                        outside += 1
            check(len(a) == len(b) and outside == 0, f"{outside} pixels differ between window and raster")
            check(inside > 0, "no caret drawn in the window")
            if os.environ.get("CONSOLE_KEEP_SHOT"):
                shutil.copy(shot_png, os.environ["CONSOLE_KEEP_SHOT"])
    finally:
        stop_processes(app, xvfb)
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
