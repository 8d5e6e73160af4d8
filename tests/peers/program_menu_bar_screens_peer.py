"""The program menu bar of `.winmenu` in the three front ends. In the terminal
under tmux, `.waitwinmenu` draws the bar on the top row with the tooltip of
the current item beside its submenu, the item chosen with Down and Enter
runs its command, and the screen then (a menu shown after the choice)
equals the headless dump (--dump) of
the same keys. In the window under Xvfb the bar items sit in the menu strip:
resting the pointer on one shows its tooltip box (red frame) below it, and a
click on an item while `.waitwinmenu` waits ends the text menu and runs the
item's command.

Run as: python3 program_menu_bar_screens_peer.py <path-to-sestava>"""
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
.open 1 chosen.txt
.winmenu
Soubor~Práce se soubory~
  Otevřít~Otevře soubor~, .write 1 "otevírám"
  Zavřít, .write 1 "zavírám"
Konec~Konec práce~, .write 1 "končím"
$
.waitwinmenu co
.write 1 "zvoleno 'co' '$exstat'"
.close 1
.menu(1,12,40,0,0,0,"Hotovo")
;první
;druhá
.endmen
.pause 600
bye
"""
HEADLESS_KEYS = "<DO><DO>\n"
WANT_KEYS = '"zavírám"\n"zvoleno Zavřít 3"'
WANT_CLICK = '"končím"\n"zvoleno Konec 4"'
# The menu strip of the window: the caption "Sestava" (7 glyphs of 8 pixels
# and 3 pixels of padding each side) after a gap of 2, then the bar items.
GLYPH_W, PADDING, GAP, STRIP_MID_Y = 8, 3, 2, 12


def strip_item_centre(index, labels=("Soubor", "Konec")):
    x = GAP + (7 * GLYPH_W + 2 * PADDING) + GAP
    for label in labels[:index]:
        x += len(label) * GLYPH_W + 2 * PADDING + GAP
    return x + (len(labels[index]) * GLYPH_W + 2 * PADDING) // 2, STRIP_MID_Y


def chosen(tmp):
    path = os.path.join(tmp, "chosen.txt")
    return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""


def terminal_run(sestava, tmp, expected, check):
    tmux = shutil.which("tmux")
    if not tmux:
        check.skip("terminal part: tmux missing")
        return
    os.remove(os.path.join(tmp, "chosen.txt"))
    sock = os.path.join(tmp, "tmux.sock")
    env = dict(os.environ, TERM="xterm-256color")
    env.pop("TMUX", None)
    env.pop("DISPLAY", None)

    def t(*args):
        return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def rows():
        return [l.rstrip() for l in t("capture-pane", "-p", "-t", "bar").stdout.split("\n")[:25]]

    try:
        t("new-session", "-d", "-s", "bar", "-x", "80", "-y", "25", "-c", tmp,
          f"unset DISPLAY; {sestava} --terminal bar; echo exited-$?; sleep 30")
        if not check(wait_for(lambda: "Soubor" in rows()[0] and "Konec" in rows()[0]),
                     "terminal: the bar is not on the top row: " + repr(rows()[:2])):
            return
        # The bar item's tooltip below it, then the submenu with the tooltip
        # of its first item on the item's row, right of the submenu.
        check(wait_for(lambda: any("Práce se soubory" in l for l in rows()[1:4])),
              "terminal: no tooltip below the bar item")
        t("send-keys", "-t", "bar", "Down")
        def submenu_tip():
            r = rows()
            return any("Otevřít" in l and "Otevře soubor" in l and l.index("Otevřít") < l.index("Otevře soubor")
                       for l in r)
        check(wait_for(submenu_tip), "terminal: no tooltip beside the submenu item:\n" + "\n".join(rows()[:6]))
        t("send-keys", "-t", "bar", "Down")
        time.sleep(0.05)
        t("send-keys", "-t", "bar", "Enter")
        ok = wait_for(lambda: rows() == expected, 40)
        if not ok:
            for a, b in zip(rows(), expected):
                if a != b:
                    print("tmux: ", a)
                    print("dump: ", b)
        check(ok, "terminal screen differs from the headless dump")
        check(wait_for(lambda: WANT_KEYS in chosen(tmp)), "terminal: chosen " + chosen(tmp))
        t("send-keys", "-t", "bar", "-l", " ")
        check(wait_for(lambda: any("exited-0" in l for l in rows())), "terminal run did not end with exit code 0")
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def window_run(sestava, tmp, check):
    tools = [shutil.which(t) for t in ("Xvfb", "xwd", "convert", "identify", "xdotool")]
    if not all(tools):
        check.skip("window part: Xvfb, xwd, ImageMagick or xdotool missing")
        return
    if os.path.exists(os.path.join(tmp, "chosen.txt")):
        os.remove(os.path.join(tmp, "chosen.txt"))
    xvfb, display = start_xvfb("1024x768x24")
    app = None
    try:
        if not check(display is not None, "Xvfb did not start"):
            return
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11")
        app = subprocess.Popen([sestava, "--window", "bar"], cwd=tmp, env=env,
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

        # Resting on "Soubor" shows its tooltip box, framed in red, below it.
        x, y = strip_item_centre(0)
        xdo("mousemove", "--window", wid[0], str(x), str(y))
        time.sleep(0.2)
        xdo("mousemove", "--window", wid[0], str(x + 1), str(y))
        time.sleep(1.8)
        shot = shoot("tooltip")
        if check(shot is not None, "no screenshot of the window"):
            w, h = size_of(shot)
            px = raw_rgb(shot, os.path.join(tmp, "tooltip.rgb"))
            red_rows = {i // 3 // w for i in range(0, len(px), 3) if px[i:i + 3] == b"\xff\x00\x00"}
            check(any(r > STRIP_MID_Y for r in red_rows), "no tooltip frame below the strip item")
        # A click on "Konec" ends the text menu the wait shows and runs its
        # command.
        x, y = strip_item_centre(1)
        xdo("mousemove", "--window", wid[0], str(x), str(y))
        time.sleep(0.2)
        xdo("click", "1")
        check(wait_for(lambda: WANT_CLICK in chosen(tmp), 20), "window: chosen " + repr(chosen(tmp)))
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
    tmp = tempfile.mkdtemp(prefix="program_menu_bar_")
    check = Checks()
    try:
        with open(os.path.join(tmp, "bar.u8"), "w", encoding="utf-8") as f:
            f.write(PROGRAM)
        subprocess.run([sestava, "--to-koi8", os.path.join(tmp, "bar.u8"), os.path.join(tmp, "bar.cmd")],
                       check=True, timeout=30)
        keys = os.path.join(tmp, "keys")
        with open(keys, "w", encoding="utf-8") as f:
            f.write(HEADLESS_KEYS)
        dump = os.path.join(tmp, "dump.txt")
        r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "bar"],
                           cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check(WANT_KEYS in chosen(tmp), "headless: chosen " + repr(chosen(tmp)))
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("Hotovo" in l for l in expected), "the menu shown after the choice is not in the dump")
        terminal_run(sestava, tmp, expected, check)
        window_run(sestava, tmp, check)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed, {len(check.skipped)} parts skipped")
    if check.failures:
        return 1
    return SKIPPED if check.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
