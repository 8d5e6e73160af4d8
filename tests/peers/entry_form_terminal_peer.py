"""The data entry form in the terminal front end under tmux and in the
window under Xvfb: three records entered, one corrected and one deleted
with the same keys as the headless run, after which the terminal shows what
the headless dump (--dump) holds and a screenshot of the window what the
headless picture (--png) holds: the relation listed with the deleted record
marked.

Run as: python3 entry_form_terminal_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import SKIPPED, Checks, raw_rgb, size_of, start_xvfb, stop_processes, wait_for  # noqa: E402

PROGRAM = """\
.enable substitution
vst osoby.rvf osoby
_openr o osoby.rvf osoby
_list o
_close o
_openrw f osoby.rvf osoby
_read f 2
;hotovo
_vstbegin f
.pause 600
bye
"""
# One clock for every run, so that the relations they write agree byte for byte.
CLOCK = {"SESTAVA_CLOCK": "2027-01-03 09:05:07"}
STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
# (headless key text, tmux send-keys arguments); None sends the text literally.
STEPS = [
    ("1\nAdam\n10.50\n", None), ("<IN>", "IC"), ("\n", "Enter"),
    ("2\nBára\n20\n", None), ("<IN>", "IC"), ("\n", "Enter"),
    ("3\nCyril\n30\n", None), ("<SN>", "PageUp"), ("\n", "Enter"),
    ("<DO>", "Down"), ("Barbora\n", None), ("<F2>", "F2"), ("<SN>", "PageUp"),
    ("<DE>", "DC"), ("\n", "Enter"), ("<ESC>", "Escape"),
]


def terminal_run(sestava, tmp, expected, check):
    tmux = shutil.which("tmux")
    if not tmux:
        check.skip("tmux missing")
        return
    sock = os.path.join(tmp, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color", **CLOCK)
    env.pop("TMUX", None)
    env.pop("DISPLAY", None)

    def t(*args):
        return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def rows():
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", "vst").stdout.split("\n")[:25]]

    try:
        t("new-session", "-d", "-s", "vst", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal form; echo exited-$?; sleep 30")
        if not check(wait_for(lambda: any("osoby" in l for l in rows())), "the form is not shown"):
            return
        for text, name in STEPS:
            if name is None:
                for ch in text:
                    t("send-keys", "-t", "vst", "Enter" if ch == "\n" else "-l", *([] if ch == "\n" else [ch]))
                    time.sleep(0.03)
            else:
                t("send-keys", "-t", "vst", name)
            time.sleep(0.15)
        same = lambda: rows() == expected
        ok = wait_for(same, 40)
        if not ok:
            for a, b in zip(rows(), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "vst", "-l", " ")
        check(wait_for(lambda: any("exited-0" in l for l in rows())), "terminal run did not end with exit code 0")
        check(same_relation(tmp, os.path.join(tmp, "headless")), "the terminal run wrote another relation")
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def same_relation(a, b):
    """Byte for byte, but for the header's creation and update times (bytes
    0x36 to 0x3D), which follow the real clock."""
    def masked(d):
        with open(os.path.join(d, "osoby.rda"), "rb") as f:
            data = bytearray(f.read())
        data[0x36:0x3E] = bytes(8)
        return bytes(data)
    return masked(a) == masked(b)


# tmux key names as xdotool names them.
X_KEYS = {"IC": "Insert", "Enter": "Return", "PageUp": "Prior", "Down": "Down", "F2": "F2", "DC": "Delete",
          "Escape": "Escape"}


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
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", **CLOCK)
        app = subprocess.Popen([sestava, "--window", "form"], cwd=os.path.join(tmp, "window"), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

        def xdo(*args):
            return subprocess.run(["xdotool", *args], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, timeout=20)

        wid = []

        def found():
            wid[:] = xdo("search", "--name", "^Sestava").stdout.split()
            return bool(wid)

        if not check(wait_for(found, 60), "window did not open"):
            return
        xdo("windowfocus", "--sync", wid[0])
        time.sleep(0.5)
        for text, name in STEPS:
            if name is None:
                for ch in text:
                    if ch == "\n":
                        xdo("key", "Return")
                    else:
                        xdo("type", "--delay", "20", ch)
                    time.sleep(0.03)
            else:
                xdo("key", X_KEYS[name])
            time.sleep(0.15)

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

        # The cells lie below the menu strip; the window shows the listing
        # once the relation is listed, while the program waits at .pause.
        (rw, rh) = size_of(png)
        b = raw_rgb(png, os.path.join(tmp, "b.rgb"))
        state = {}

        def same():
            shot_png = shoot("window")
            if shot_png is None:
                return False
            sw, sh = size_of(shot_png)
            cells_png = os.path.join(tmp, "cells.png")
            subprocess.run(["convert", shot_png, "-crop", f"{rw}x{rh}+0+{sh - rh}", "+repage", cells_png],
                           check=True, timeout=30)
            a = raw_rgb(cells_png, os.path.join(tmp, "a.rgb"))
            xs, ys = [], []
            for i in range(0, min(len(a), len(b)), 3):
                if a[i:i + 3] != b[i:i + 3]:
                    xs.append((i // 3) % rw)
                    ys.append((i // 3) // rw)
            state["diff"] = (len(a), len(b), xs, ys)
            # The caret may blink in one cell; nothing else may differ.
            return len(a) == len(b) and (not xs or (max(xs) - min(xs) < 8 and max(ys) - min(ys) < 16))

        ok = wait_for(same, 40, 0.5)
        if not ok and "diff" in state:
            la, lb, xs, ys = state["diff"]
            print(f"window: {la} bytes, raster {lb}; {len(xs)} pixels differ" +
                  (f" in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}" if xs else ""))
        check(ok, "the window differs from the headless picture")
        xdo("type", " ")
        try:
            code = app.wait(timeout=15)
            check(code == 0, f"window run ended with {code}")
            check(same_relation(os.path.join(tmp, "window"), os.path.join(tmp, "headless")),
                  "the window run wrote another relation")
        except subprocess.TimeoutExpired:
            check(False, "window run did not end")
    finally:
        stop_processes(app, xvfb)


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="entry_form_")
    check = Checks()
    try:
        with open(os.path.join(tmp, "form.u8"), "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "form.u8"), os.path.join(tmp, "form.cmd")],
                       check=True, timeout=30)
        headless = os.path.join(tmp, "headless")
        os.makedirs(headless)
        window = os.path.join(tmp, "window")
        os.makedirs(window)
        shutil.copy(os.path.join(tmp, "form.cmd"), window)
        for d in (tmp, headless, window):
            with open(os.path.join(d, "osoby.rvf"), "w", encoding="ascii") as f:
                f.write(STRUCTURE)
        shutil.copy(os.path.join(tmp, "form.cmd"), headless)
        keys = os.path.join(tmp, "keys")
        with open(keys, "w", encoding="utf-8") as f:
            f.write("".join(text for text, _ in STEPS) + " ")
        dump, png = os.path.join(tmp, "dump.txt"), os.path.join(tmp, "raster.png")
        r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "--png", png, "form"],
                           cwd=headless, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                           env=dict(os.environ, **CLOCK))
        out = r.stdout.decode("utf-8", errors="replace")
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check("Barbora" in out and "Zrušen" in out, "headless listing: " + out)
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("hotovo" in l for l in expected), "the listing is not in the dump")
        check(any("Barbora" in l for l in expected), "the form over the corrected record is not in the dump")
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
