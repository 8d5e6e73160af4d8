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
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import (CELL_HEIGHT, CELL_WIDTH, WINDOW_TOOLS, TmuxSession, WindowSession,  # noqa: E402
                          check_close_request, compare_cells, read_text, run_headless, run_peer,
                          strip_height, to_koi8, wait_for)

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

# `.wait mv;` waits for moves that never come when the close request comes.
CLOSE_PROGRAM = """\
.enable substitution
.open 1 written.txt
.write 1 "before"
;Čeká na pohyb
.wait mv;
.write 1 "after"
"""
PASTE_PROGRAM = """\
.enable substitution
.asks t
.open 1 pasted.txt
.write 1 "'t'"
.close 1
bye
"""


def sgr(button, row, column, final):
    return f"\x1b[<{button};{column};{row}{final}".encode()


def mouse_modes(term):
    # What the program asked the terminal to report: SGR form (1006),
    # buttons and drags (1002), all moves (1003).
    return term.query("#{mouse_sgr_flag}#{mouse_button_flag}#{mouse_all_flag}")


def terminal_run(sestava, tmp, expected, check):
    if not check.needs(["tmux"], "terminal part: tmux missing"):
        return
    with TmuxSession(tmp, f"{sestava} --terminal wait", name="w") as term:
        if not check(term.wait_for_text("Klikněte"), "terminal: the wait is not shown"):
            return
        time.sleep(0.3)
        check(mouse_modes(term) == "110", "terminal: a wait for buttons reports " + mouse_modes(term))
        # The press and its release in one write, so that one read gets both.
        term.send_bytes(sgr(0, ROW, COLUMN, "M") + sgr(0, ROW, COLUMN, "m"))
        check(term.wait_for_text(WAIT_WANT), "terminal: the release of the same read did not fire")
        # Ctrl + wheel down, then a key: only the key fires "zn".
        term.send_bytes(sgr(64 + 16 + 1, ROW, COLUMN, "M"))
        term.type("x")
        check(term.wait_for_screen(expected, 20), "terminal screen differs from the headless dump")
        term.type(" ")
        check(term.wait_for_text("exited-0"), "terminal run did not end with exit code 0")

    def asks_for_all_moves(term):
        # (tmux keeps one tracking mode: all moves replace buttons only.)
        check(wait_for(lambda: mouse_modes(term)[0] + mouse_modes(term)[2] == "11", 10),
              "close: a wait for moves does not ask for all moves: " + mouse_modes(term))

    check_close_request(sestava, tmp, check, "close", CLOSE_PROGRAM, "Čeká",
                        lambda text: "before" in text and "after" not in text, asks_for_all_moves)

    # A paste longer than the key ring reaches the line editor whole: it
    # goes through the clipboard, not key by key.
    pasted = "Dlouhý vložený text, který se do kruhu kláves nevejde: 0123456789"
    to_koi8(sestava, tmp, "paste", PASTE_PROGRAM)
    with TmuxSession(tmp, f"{sestava} --terminal paste", name="pst", end_marker="pasted") as term:
        if check(term.wait_for_text("[s]"), "paste: the question is not shown"):
            time.sleep(0.3)
            term.paste(pasted)
            time.sleep(0.3)
            term.keys("Enter")
            check(term.wait_for_text("pasted-0", 20), "paste: the program did not end")
            got = read_text(os.path.join(tmp, "pasted.txt")).strip().strip('"')
            check(got == pasted, f"paste: {len(pasted)} characters pasted, the answer is {got!r}")


def window_run(sestava, tmp, png, check):
    if not check.needs(WINDOW_TOOLS, "window part: Xvfb, xwd, ImageMagick or xdotool missing"):
        return
    with WindowSession(tmp, check=check) as win:
        if not win.launch(check, sestava, "--window", "buttons"):
            return
        time.sleep(1.0)
        first = win.screenshot("before")
        if not check(first is not None, "no screenshot of the window"):
            return
        strip = strip_height(first, png)
        x, y = (BUTTON_COLUMN - 1) * CELL_WIDTH + 4, strip + (BUTTON_ROW - 1) * CELL_HEIGHT + 8
        win.click(x, y, settle=0.3)
        time.sleep(1.5)
        shot = win.screenshot("after")
        if not check(shot is not None, "no screenshot of the window"):
            return
        check(*compare_cells(shot, png, "headless picture"))
        win.type(" ")
        win.check_ended(check)

        # Shift going down changes the modifier state: "kl" fires.
        win.start(sestava, "--window", "modifiers")
        if not check(win.find_window(), "modifiers: window did not open"):
            return
        time.sleep(1.0)
        win.xdo("keydown", "shift")
        time.sleep(0.3)
        win.xdo("keyup", "shift")
        if win.wait_program() is None:
            check(False, "modifiers: .wait kl,lu; did not end on Shift")
            return
        result = read_text(os.path.join(tmp, "kl.txt"))
        check("kl: stav=1 kód=0" in result, "modifiers: .wait kl,lu; did not fire on Shift: " + result)


def body(sestava, tmp, check):
    to_koi8(sestava, tmp, "wait", WAIT_PROGRAM)
    to_koi8(sestava, tmp, "buttons", BUTTON_PROGRAM)
    to_koi8(sestava, tmp, "modifiers", MODIFIER_PROGRAM)
    out, expected = run_headless(sestava, tmp, "wait", WAIT_KEYS, check)
    check(WAIT_WANT in out and "zn: klávesa=x kód=120" in out, "headless wait: " + out)
    png = os.path.join(tmp, "buttons.png")
    out, _ = run_headless(sestava, tmp, "buttons", BUTTON_KEYS, check, png)
    check("stisknuto Konec" in out, "headless buttons: " + out)
    terminal_run(sestava, tmp, expected, check)
    window_run(sestava, tmp, png, check)


if __name__ == "__main__":
    sys.exit(run_peer("mouse_screens_", body))
