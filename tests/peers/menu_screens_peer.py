"""Menus give the same screen in the three front ends: a menu chosen with
Down and Enter and a menu chosen with two clicks leave the headless dump
(--dump) that tmux shows of `--terminal`, and the headless picture (--png)
that a screenshot of `--window` under Xvfb shows, the clicks made there with
xdotool. tmux cannot click for a test (what send-keys sends is keys), so the
terminal chooses the same item of the second menu with the keys; its SGR
mouse reports are tested on the terminal's input parser.

Run as: python3 menu_screens_peer.py <path-to-sestava>"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import SKIPPED, Checks, raw_rgb, size_of, start_xvfb, stop_processes, wait_for  # noqa: E402

PROGRAM = """\
.enable substitution
.bigmen(0,"r2",3,10,7,24,"Barvy","Esc - konec")
;červená
;zelená
;modrá
;žlutá
.askn b
.menu(1,12,40,0,0,0,"Vyber")
;první
;druhá
;třetí
.askn k
;barva='b' kliknutí='k'
.pause 600
bye
"""
CLICK_ROW, CLICK_COLUMN = 15, 43   # the third item of the second menu, cells from 1
HEADLESS_KEYS = f"<DO><DO>\n<@lc:{CLICK_ROW}:{CLICK_COLUMN}><@lc:{CLICK_ROW}:{CLICK_COLUMN}>"
WANT = "barva=3 kliknutí=3"




def terminal_run(sestava, tmp, expected, check):
    tmux = shutil.which("tmux")
    if not tmux:
        check.skip("terminal part: tmux missing")
        return
    sock = os.path.join(tmp, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("TMUX", None)
    env.pop("DISPLAY", None)

    def t(*args):
        return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def rows():
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", "men").stdout.split("\n")[:25]]

    def shows(text):
        return lambda: any(text in l for l in rows())

    try:
        t("new-session", "-d", "-s", "men", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal menus; echo exited-$?; sleep 30")
        if not check(wait_for(shows("Barvy")), "terminal: the first menu is not shown"):
            return
        for k in ("Down", "Down", "Enter"):
            t("send-keys", "-t", "men", k)
            time.sleep(0.05)
        if not check(wait_for(shows("Vyber")), "terminal: the second menu is not shown"):
            return
        for k in ("Down", "Down", "Enter"):
            t("send-keys", "-t", "men", k)
            time.sleep(0.05)
        same = lambda: rows() == expected
        ok = wait_for(same, 40)
        if not ok:
            for a, b in zip(rows(), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "men", "-l", " ")
        check(wait_for(shows("exited-0")), "terminal run did not end with exit code 0")

        # A close request (SIGTERM) while a list waits whose exit key is not
        # Esc: the list ends all the same and so does the program, in order.
        with open(os.path.join(tmp, "close.u8"), "w", encoding="utf-8") as f:
            f.write('.enable substitution\n.open 1 written.txt\n.write 1 "before"\n.setmen(316,0,0,0,0,0)\n'
                    '.menu(1,3,5,0,0,0,"Čeká")\n;a\n;b\n.askn v\n.write 1 "after \'v\'"\n')
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "close.u8"), os.path.join(tmp, "close.cmd")],
                       check=True, timeout=30)
        t("new-session", "-d", "-s", "cls", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; sh -c 'echo $$ > pid; exec {sestava} --terminal close'; echo closed-$?; sleep 30")
        rows_of = lambda: [l.rstrip() for l in t("capture-pane", "-p", "-t", "cls").stdout.split("\n")]
        if check(wait_for(lambda: any("Čeká" in l for l in rows_of())), "close: the list is not shown"):
            os.kill(int(open(os.path.join(tmp, "pid")).read()), signal.SIGTERM)
            check(wait_for(lambda: any("closed-143" in l for l in rows_of())), "close: program did not end in order with 128 + SIGTERM")
            written = open(os.path.join(tmp, "written.txt"), encoding="latin-1").read()
            check("before" in written, "close: file not complete: " + written)
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def window_run(sestava, tmp, png, check):
    tools = [shutil.which(t) for t in ("Xvfb", "xwd", "convert", "identify", "xdotool")]
    if not all(tools):
        check.skip("window part: Xvfb, xwd, ImageMagick or xdotool missing")
        return
    xvfb, display = start_xvfb("1024x768x24")
    app = None
    try:
        if not check(display is not None, "Xvfb did not start"):
            return
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
        app = subprocess.Popen([sestava, "--window", "menus"], cwd=tmp, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def xdo(*args):
            return subprocess.run(["xdotool", *args], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, timeout=20)

        wid = []

        def found():
            r = xdo("search", "--name", "^Sestava")
            wid[:] = r.stdout.split()
            return bool(wid)

        if not check(wait_for(found, 60), "window did not open"):
            return
        xdo("windowfocus", "--sync", wid[0])
        time.sleep(0.5)
        for k in ("Down", "Down", "Return"):
            xdo("key", k)
            time.sleep(0.15)
        time.sleep(0.5)

        def shoot(name):
            shot = os.path.join(tmp, name + ".xwd")
            with open(shot, "wb") as f:
                r = subprocess.run(["xwd", "-display", display, "-id", wid[0], "-silent"], stdout=f,
                                   stderr=subprocess.PIPE, timeout=30)
            if r.returncode != 0:
                return None
            out = os.path.join(tmp, name + ".png")
            subprocess.run(["convert", f"xwd:{shot}", out], check=True, timeout=30)
            return out

        first = shoot("before")
        if not check(first is not None, "no screenshot of the window"):
            return
        # The cells lie below the menu strip, 8 x 16 pixels each.
        (sw, sh), (rw, rh) = size_of(first), size_of(png)
        strip = sh - rh
        x, y = (CLICK_COLUMN - 1) * 8 + 4, strip + (CLICK_ROW - 1) * 16 + 8
        for _ in range(2):
            xdo("mousemove", "--window", wid[0], str(x), str(y))
            time.sleep(0.2)
            xdo("click", "1")
            time.sleep(0.3)
        time.sleep(1.0)
        shot_png = shoot("after")
        if not check(shot_png is not None, "no screenshot of the window"):
            return
        cells_png = os.path.join(tmp, "cells.png")
        subprocess.run(["convert", shot_png, "-crop", f"{rw}x{rh}+0+{strip}", "+repage", cells_png],
                       check=True, timeout=30)
        a = raw_rgb(cells_png, os.path.join(tmp, "a.rgb"))
        b = raw_rgb(png, os.path.join(tmp, "b.rgb"))
        width = rw
        xs, ys = [], []
        for i in range(0, min(len(a), len(b)), 3):
            if a[i:i + 3] != b[i:i + 3]:
                xs.append((i // 3) % width)
                ys.append((i // 3) // width)
        caret_only = not xs or (max(xs) - min(xs) < 8 and max(ys) - min(ys) < 16)
        check(len(a) == len(b) and caret_only,
              f"{len(xs)} pixels differ between window and raster" +
              (f" in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}" if xs else ""))
        xdo("type", " ")
        try:
            code = app.wait(timeout=15)
            check(code == 0, f"window run ended with {code}")
        except subprocess.TimeoutExpired:
            check(False, "window run did not end")
    finally:
        stop_processes(app, xvfb)


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="menu_screens_")
    check = Checks()
    try:
        with open(os.path.join(tmp, "menus.u8"), "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "menus.u8"), os.path.join(tmp, "menus.cmd")],
                       check=True, timeout=30)
        keys = os.path.join(tmp, "keys")
        with open(keys, "w", encoding="utf-8") as f:
            f.write(HEADLESS_KEYS)
        dump, png = os.path.join(tmp, "dump.txt"), os.path.join(tmp, "raster.png")
        r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "--png", png, "menus"],
                           cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = r.stdout.decode("utf-8", errors="replace")
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check(WANT in out, "headless choices: " + out)
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("Barvy" in l for l in expected), "the kept menu is not in the dump")
        terminal_run(sestava, tmp, expected, check)
        window_run(sestava, tmp, png, check)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed, {len(check.skipped)} parts skipped")
    if check.failures:
        return 1
    return SKIPPED if check.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
