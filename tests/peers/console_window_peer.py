"""The window front end under a real X server (Xvfb): a screenshot of the
window must be, pixel for pixel, the PNG the headless renderer writes for
the same screen.

Run as: python3 console_window_peer.py <path-to-sestava>"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import WindowSession, pixel_differences, run_peer, size_of, wait_for  # noqa: E402


def body(sestava, tmp, check):
    demo = os.path.join(os.path.dirname(sestava), "console_demo")
    if not check(os.path.exists(demo), "console_demo was not built beside sestava"):
        return
    if not check.needs(("Xvfb", "xwd", "convert", "identify"), "Xvfb, xwd or ImageMagick missing"):
        return
    with WindowSession(tmp, check=check) as win:
        if not check(win.display is not None, "Xvfb did not start"):
            return
        png = os.path.join(tmp, "raster.png")
        ready = os.path.join(tmp, "ready")
        win.start(demo, "--window", "--png", png, "--ready", ready)
        if not check(wait_for(lambda: os.path.exists(ready), 60), "window did not open"):
            return
        time.sleep(0.5)
        shot = win.screenshot("window")
        if not check(shot is not None, "no screenshot of the window"):
            return
        check(size_of(shot) == size_of(png), f"window {size_of(shot)} vs raster {size_of(png)}")
        # Every pixel is the raster's, except the caret that the window
        # draws over the cell it stands in.
        same_size, points = pixel_differences(shot, png)
        cx, cy, cw, ch = (int(v) for v in open(ready).read().split())
        inside = sum(1 for x, y in points if cx <= x < cx + cw and cy <= y < cy + ch)
        outside = len(points) - inside
        check(same_size and outside == 0, f"{outside} pixels differ between window and raster")
        check(inside > 0, "no caret drawn in the window")
        if os.environ.get("CONSOLE_KEEP_SHOT"):
            shutil.copy(shot, os.environ["CONSOLE_KEEP_SHOT"])


if __name__ == "__main__":
    sys.exit(run_peer("console_window_", body))
