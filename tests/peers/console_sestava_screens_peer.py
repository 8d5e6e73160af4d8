"""The same command file and the same keys give the same screen in all three
front ends: the headless dump (--dump) is what tmux shows of `--terminal`,
and the headless picture (--png) is, pixel for pixel but the caret, a
screenshot of `--window` under Xvfb. The program covers Czech text, a
double frame, colours, a window wider than the screen, questions answered
by keys, the line editor (insert, overwrite, Home, End, Backspace) and a
message box.

Run as: python3 console_sestava_screens_peer.py <path-to-sestava>"""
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
.es
.okno(1,2,3,9,44,30,31,2)
;Příliš žluťoučký kůň úpěl ďábelské ódy
;ČŠŘŽÝÁÍÉ ěščřžýáíé ůú ťď ň
.win1(12,30,6,34,79,78," Nahoře ","Dole")
.asks jm "Jméno"
.ask ok "Pokračovat"
.askn n "Počet"
.asks t "Úprava"
;jm='jm' ok='ok' n='n'
;t='t'
.messagebox "Otázka","Uložit změny?",3,4,1
;tlačítko '$strlen'
.okno(2,19,1,4,140,0,112,1)
;široké okno
.pause 600
bye
"""

# Each step: what the message line shows when the program waits, the keys
# as the key file writes them, and the same keys as tmux and xdotool name them.
STEPS = [
    ("Jméno? [s]:", "Petr\n", [("text", "Petr"), ("key", "Enter")]),
    ("Pokračovat? [n/a]:", "a\n", [("text", "a"), ("key", "Enter")]),
    ("Počet? [d]:", "x\n42\n", [("text", "x"), ("key", "Enter"), ("wait", "Počet? [d]:"),
                               ("text", "42"), ("key", "Enter")]),
    ("Úprava? [s]:", "abcd<ZA>X<KO><BS><IN><VL><VL>YZ\n",
     [("text", "abcd"), ("key", "Home"), ("text", "X"), ("key", "End"), ("key", "BSpace"),
      ("key", "Insert"), ("key", "Left"), ("key", "Left"), ("text", "YZ"), ("key", "Enter")]),
    ("Otázka", "<VP>\n", [("key", "Right"), ("key", "Enter")]),
]

TMUX_KEYS = {"Enter": "Enter", "Home": "Home", "End": "End", "BSpace": "BSpace", "Insert": "IC",
             "Left": "Left", "Right": "Right"}
X_KEYS = {"Enter": "Return", "Home": "Home", "End": "End", "BSpace": "BackSpace", "Insert": "Insert",
          "Left": "Left", "Right": "Right"}






def headless(sestava, tmp):
    keys = os.path.join(tmp, "keys")
    with open(keys, "w", encoding="utf-8") as f:
        f.write("".join(s[1] for s in STEPS))
    dump, png = os.path.join(tmp, "dump.txt"), os.path.join(tmp, "raster.png")
    r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "--png", png, "screens"],
                       cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return r, dump, png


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
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", "scr").stdout.split("\n")[:25]]

    def shows(text):
        return lambda: any(text in l for l in rows())

    try:
        t("new-session", "-d", "-s", "scr", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal screens; echo exited-$?; sleep 30")
        for prompt, _, keys in STEPS:
            if not check(wait_for(shows(prompt)), f"terminal: {prompt!r} not shown"):
                return
            for kind, value in keys:
                if kind == "wait":
                    wait_for(shows(value))
                elif kind == "text":
                    t("send-keys", "-t", "scr", "-l", value)
                else:
                    t("send-keys", "-t", "scr", TMUX_KEYS[value])
                time.sleep(0.05)
        same = lambda: rows() == expected
        ok = wait_for(same, 40)
        if not ok:
            for a, b in zip(rows(), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "scr", "-l", " ")
        check(wait_for(shows("exited-0")), "terminal run did not end with exit code 0")

        # A close request (SIGTERM) while a question waits: the question
        # answers Esc, the program ends in order and its file is complete.
        with open(os.path.join(tmp, "close.u8"), "w", encoding="utf-8") as f:
            f.write('.open 1 written.txt\n.write 1 "before"\n.asks x "Waiting"\n.write 1 "after"\n')
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "close.u8"), os.path.join(tmp, "close.cmd")],
                       check=True, timeout=30)
        t("new-session", "-d", "-s", "cls", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; sh -c 'echo $$ > pid; exec {sestava} --terminal close'; echo closed-$?; sleep 30")
        rows_of = lambda: [l.rstrip() for l in t("capture-pane", "-p", "-t", "cls").stdout.split("\n")]
        if check(wait_for(lambda: any("Waiting? [s]:" in l for l in rows_of())), "close: question not shown"):
            os.kill(int(open(os.path.join(tmp, "pid")).read()), signal.SIGTERM)
            check(wait_for(lambda: any("closed-143" in l for l in rows_of())), "close: program did not end in order with 128 + SIGTERM")
            written = open(os.path.join(tmp, "written.txt"), encoding="latin-1").read()
            check("before" in written and "after" not in written, "close: file not complete: " + written)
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
        app = subprocess.Popen([sestava, "--window", "screens"], cwd=tmp, env=env,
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
        for _, _, keys in STEPS:
            for kind, value in keys:
                if kind == "wait":
                    time.sleep(0.3)
                elif kind == "text":
                    xdo("type", "--delay", "60", value)
                else:
                    xdo("key", X_KEYS[value])
                time.sleep(0.15)
            time.sleep(0.4)
        time.sleep(1.0)
        shot = os.path.join(tmp, "window.xwd")
        with open(shot, "wb") as f:
            r = subprocess.run(["xwd", "-display", display, "-id", wid[0], "-silent"], stdout=f,
                               stderr=subprocess.PIPE, timeout=30)
        if not check(r.returncode == 0, "no screenshot of the window"):
            return
        shot_png = os.path.join(tmp, "window.png")
        subprocess.run(["convert", f"xwd:{shot}", shot_png], check=True, timeout=30)
        if os.environ.get("CONSOLE_KEEP_SHOT"):
            shutil.copy(shot_png, os.environ["CONSOLE_KEEP_SHOT"])
            shutil.copy(png, os.environ["CONSOLE_KEEP_SHOT"] + ".raster.png")
        # The window shows the menu bar strip above the raster (as wide as
        # the raster): the cells are the rest, below it.
        (sw, sh), (rw, rh) = size_of(shot_png), size_of(png)
        check(sw == rw and sh >= rh, f"window {(sw, sh)} vs raster {(rw, rh)}")
        if sh > rh:
            cells_png = os.path.join(tmp, "cells.png")
            subprocess.run(["convert", shot_png, "-crop", f"{rw}x{rh}+0+{sh - rh}", "+repage", cells_png],
                           check=True, timeout=30)
            shot_png = cells_png
        a = raw_rgb(shot_png, os.path.join(tmp, "a.rgb"))
        b = raw_rgb(png, os.path.join(tmp, "b.rgb"))
        width = size_of(png)[0]
        xs, ys = [], []
        for i in range(0, min(len(a), len(b)), 3):
            if a[i:i + 3] != b[i:i + 3]:
                xs.append((i // 3) % width)
                ys.append((i // 3) // width)
        # Only the caret may differ: it covers at most one cell (8 x 16).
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
    tmp = tempfile.mkdtemp(prefix="console_screens_")
    check = Checks()
    try:
        with open(os.path.join(tmp, "screens.u8"), "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "screens.u8"), os.path.join(tmp, "screens.cmd")],
                       check=True, timeout=30)
        r, dump, png = headless(sestava, tmp)
        out = r.stdout.decode("utf-8", errors="replace")
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check("jm=Petr ok=y n=42" in out, "answers not stored: " + out)
        check("t=XaYZ" in out, "line editor gave the wrong text: " + out)
        check("tlačítko 7" in out, "message box answered wrongly: " + out)
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("╔═" in l for l in expected) and any("Příliš žluťoučký kůň" in l for l in expected),
              "double frame or Czech text missing from the dump")
        check(any(l.startswith("┌") and l.endswith("┐") and len(l) == 80 for l in expected),
              "the wide window is not the screen's width")
        check(any(l.startswith("│široké okno") for l in expected), "no text in the wide window")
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
