"""The mouse gives the same screen in the front ends. In the terminal under
tmux, a press and its release sent in one write (SGR reports) fire
`.wait ld,zn;` and then `.wait lu,zn;`, Ctrl + wheel is no key, and the
screen equals the headless dump of the same events; the terminal is asked
for all moves (1003) only while `.wait mv;` listens for them, and a close
request (SIGTERM) during that wait ends the program in order; a paste
longer than the key ring reaches a question whole. In the window under Xvfb a
button table is clicked with xdotool: its command runs and the window shows
the headless picture (--png) of the same click; Shift pressed there fires
`.wait kl,lu;`.

Run as: python3 mouse_screens_peer.py <path-to-sestava>"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import SKIPPED, Checks, raw_rgb, size_of, start_xvfb, stop_processes, wait_for  # noqa: E402

WAIT_PROGRAM = """\
.enable substitution
.okno(1,3,10,8,44,0,0)
;Klikněte
.wait ld,zn;
;ld: stav='$stav' sloupec='$poc1' řádek='$poc2'
.wait lu,zn;
;lu: stav='$stav' sloupec='$poc1' řádek='$poc2'
.wait zn;
;zn: klávesa='$key' kód='$strlen'
.pause 600
bye
"""
ROW, COLUMN = 6, 20  # cells from 1
WAIT_KEYS = f"<@ld:{ROW}:{COLUMN}><@lu:{ROW}:{COLUMN}><CDW>x"
WAIT_WANT = f"lu: stav=1 sloupec={COLUMN} řádek={ROW}"

BUTTON_PROGRAM = """\
.enable substitution
.btb nabid
8,32
!Přidat
;stisknuto Přidat
Přidá větu
+Konec
;stisknuto Konec
Ukončí práci
.etb
.entb nabid
;Tlačítka
.wait zn;
.pause 600
bye
"""
MODIFIER_PROGRAM = """\
.enable substitution
;Čeká na Shift
.wait kl,lu;
.open 1 kl.txt
.write 1 "kl: stav='$stav' kód='$strlen'"
.close 1
bye
"""
BUTTON_ROW, BUTTON_COLUMN = 5, 4  # inside "Konec", cells from 1
BUTTON_KEYS = f"<@ld:{BUTTON_ROW}:{BUTTON_COLUMN}><@lu:{BUTTON_ROW}:{BUTTON_COLUMN}>"


def sgr(button, row, column, final):
    return f"\x1b[<{button};{column};{row}{final}".encode().hex(" ").split()


def to_koi8(sestava, tmp, name, text):
    with open(os.path.join(tmp, name + ".u8"), "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([sestava, "--to-koi8", os.path.join(tmp, name + ".u8"), os.path.join(tmp, name + ".cmd")],
                   check=True, timeout=30)


def headless(sestava, tmp, name, keys, check, png=None):
    with open(os.path.join(tmp, name + ".keys"), "w", encoding="utf-8") as f:
        f.write(keys)
    dump = os.path.join(tmp, name + ".dump")
    cmd = [sestava, "--headless", "--keys", os.path.join(tmp, name + ".keys"), "--dump", dump]
    if png:
        cmd += ["--png", png]
    r = subprocess.run(cmd + [name], cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    check(r.returncode == 0, f"headless {name} failed: {r.returncode} {r.stderr!r}")
    return r.stdout.decode("utf-8", errors="replace"), [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]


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

    def rows(session):
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", session).stdout.split("\n")[:25]]

    def shows(session, text):
        return lambda: any(text in l for l in rows(session))

    def mouse_modes(session):
        # What the program asked the terminal to report: SGR form (1006),
        # buttons and drags (1002), all moves (1003).
        return t("display-message", "-p", "-t", session,
                 "#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_all_flag}").stdout.strip()

    try:
        t("new-session", "-d", "-s", "w", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal wait; echo exited-$?; sleep 30")
        if not check(wait_for(shows("w", "Klikněte")), "terminal: the wait is not shown"):
            return
        time.sleep(0.3)
        check(mouse_modes("w") == "110", "terminal: a wait for buttons reports " + mouse_modes("w"))
        # The press and its release in one write, so that one read gets both.
        t("send-keys", "-t", "w", "-H", *sgr(0, ROW, COLUMN, "M"), *sgr(0, ROW, COLUMN, "m"))
        check(wait_for(shows("w", WAIT_WANT)), "terminal: the release of the same read did not fire")
        # Ctrl + wheel down, then a key: only the key fires "zn".
        t("send-keys", "-t", "w", "-H", *sgr(64 + 16 + 1, ROW, COLUMN, "M"))
        t("send-keys", "-t", "w", "-l", "x")
        same = lambda: rows("w") == expected
        ok = wait_for(same, 20)
        if not ok:
            for a, b in zip(rows("w"), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        t("send-keys", "-t", "w", "-l", " ")
        check(wait_for(shows("w", "exited-0")), "terminal run did not end with exit code 0")

        # A close request while `.wait mv;` waits for moves that never come.
        to_koi8(sestava, tmp, "close",
                '.enable substitution\n.open 1 written.txt\n.write 1 "before"\n;Čeká na pohyb\n.wait mv;\n'
                '.write 1 "after"\n')
        t("new-session", "-d", "-s", "cls", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; sh -c 'echo $$ > pid; exec {sestava} --terminal close'; echo closed-$?; sleep 30")
        if check(wait_for(shows("cls", "Čeká")), "close: the wait is not shown"):
            # (tmux keeps one tracking mode: all moves replace buttons only.)
            check(wait_for(lambda: mouse_modes("cls")[0] + mouse_modes("cls")[2] == "11", 10),
                  "close: a wait for moves does not ask for all moves: " + mouse_modes("cls"))
            os.kill(int(open(os.path.join(tmp, "pid")).read()), signal.SIGTERM)
            check(wait_for(shows("cls", "closed-143"), 20), "close: .wait mv; did not end the program with 128 + SIGTERM")
            written = open(os.path.join(tmp, "written.txt"), encoding="latin-1").read()
            check("before" in written and "after" not in written, "close: file is not as the close left it: " + written)

        # A paste longer than the key ring reaches the line editor whole: it
        # goes through the clipboard, not key by key.
        pasted = "Dlouhý vložený text, který se do kruhu kláves nevejde: 0123456789"
        to_koi8(sestava, tmp, "paste",
                '.enable substitution\n.asks t\n.open 1 pasted.txt\n.write 1 "\'t\'"\n.close 1\nbye\n')
        t("new-session", "-d", "-s", "pst", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal paste; echo pasted-$?; sleep 30")
        if check(wait_for(shows("pst", "[s]")), "paste: the question is not shown"):
            time.sleep(0.3)
            t("set-buffer", "-b", "p", pasted)
            t("paste-buffer", "-p", "-b", "p", "-t", "pst")
            time.sleep(0.3)
            t("send-keys", "-t", "pst", "Enter")
            check(wait_for(shows("pst", "pasted-0"), 20), "paste: the program did not end")
            path = os.path.join(tmp, "pasted.txt")
            got = open(path, encoding="utf-8", errors="replace").read().strip().strip('"') if os.path.exists(path) else ""
            check(got == pasted, f"paste: {len(pasted)} characters pasted, the answer is {got!r}")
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
        app = subprocess.Popen([sestava, "--window", "buttons"], cwd=tmp, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)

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
        time.sleep(1.0)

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
        (sw, sh), (rw, rh) = size_of(first), size_of(png)
        strip = sh - rh  # the menu strip above the cells of 8 x 16 pixels
        x, y = (BUTTON_COLUMN - 1) * 8 + 4, strip + (BUTTON_ROW - 1) * 16 + 8
        xdo("mousemove", "--window", wid[0], str(x), str(y))
        time.sleep(0.3)
        xdo("click", "1")
        time.sleep(1.5)
        shot_png = shoot("after")
        if not check(shot_png is not None, "no screenshot of the window"):
            return
        cells_png = os.path.join(tmp, "cells.png")
        subprocess.run(["convert", shot_png, "-crop", f"{rw}x{rh}+0+{strip}", "+repage", cells_png],
                       check=True, timeout=30)
        a = raw_rgb(cells_png, os.path.join(tmp, "a.rgb"))
        b = raw_rgb(png, os.path.join(tmp, "b.rgb"))
        xs, ys = [], []
        for i in range(0, min(len(a), len(b)), 3):
            if a[i:i + 3] != b[i:i + 3]:
                xs.append((i // 3) % rw)
                ys.append((i // 3) // rw)
        caret_only = not xs or (max(xs) - min(xs) < 8 and max(ys) - min(ys) < 16)
        check(len(a) == len(b) and caret_only,
              f"{len(xs)} pixels differ between window and headless picture" +
              (f" in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}" if xs else ""))
        xdo("type", " ")
        try:
            out, _ = app.communicate(timeout=15)
            check(app.returncode == 0, f"window run ended with {app.returncode}")
        except subprocess.TimeoutExpired:
            check(False, "window run did not end")

        # Shift going down changes the modifier state: "kl" fires.
        app = subprocess.Popen([sestava, "--window", "modifiers"], cwd=tmp, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if not check(wait_for(found, 60), "modifiers: window did not open"):
            return
        xdo("windowfocus", "--sync", wid[0])
        time.sleep(1.0)
        xdo("keydown", "shift")
        time.sleep(0.3)
        xdo("keyup", "shift")
        try:
            app.wait(timeout=15)
            result = open(os.path.join(tmp, "kl.txt"), encoding="utf-8", errors="replace").read() if os.path.exists(
                os.path.join(tmp, "kl.txt")) else ""
            check("kl: stav=1 kód=0" in result, "modifiers: .wait kl,lu; did not fire on Shift: " + result)
        except subprocess.TimeoutExpired:
            check(False, "modifiers: .wait kl,lu; did not end on Shift")
    finally:
        stop_processes(app, xvfb)


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="mouse_screens_")
    check = Checks()
    try:
        to_koi8(sestava, tmp, "wait", WAIT_PROGRAM)
        to_koi8(sestava, tmp, "buttons", BUTTON_PROGRAM)
        to_koi8(sestava, tmp, "modifiers", MODIFIER_PROGRAM)
        out, expected = headless(sestava, tmp, "wait", WAIT_KEYS, check)
        check(WAIT_WANT in out and "zn: klávesa=x kód=120" in out, "headless wait: " + out)
        png = os.path.join(tmp, "buttons.png")
        out, _ = headless(sestava, tmp, "buttons", BUTTON_KEYS, check, png)
        check("stisknuto Konec" in out, "headless buttons: " + out)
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
