"""The data entry form in the terminal front end under tmux: three records
entered, one corrected and one deleted with the same keys as the headless
run, after which the terminal shows what the headless dump (--dump) holds:
the relation listed with the deleted record marked.

Run as: python3 entry_form_terminal_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import SKIPPED, Checks, wait_for  # noqa: E402

PROGRAM = """\
.enable substitution
vst osoby.rvf osoby
_openr o osoby.rvf osoby
_list o
_close o
;hotovo
.pause 600
bye
"""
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
    env = dict(os.environ, TERM="xterm-256color")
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
    finally:
        subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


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
        for d in (tmp, headless):
            with open(os.path.join(d, "osoby.rvf"), "w", encoding="ascii") as f:
                f.write(STRUCTURE)
        shutil.copy(os.path.join(tmp, "form.cmd"), headless)
        keys = os.path.join(tmp, "keys")
        with open(keys, "w", encoding="utf-8") as f:
            f.write("".join(text for text, _ in STEPS) + " ")
        dump = os.path.join(tmp, "dump.txt")
        r = subprocess.run([sestava, "--headless", "--keys", keys, "--dump", dump, "form"],
                           cwd=headless, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out = r.stdout.decode("utf-8", errors="replace")
        check(r.returncode == 0, f"headless run failed: {r.returncode} {r.stderr!r}")
        check("Barbora" in out and "Zrušen" in out, "headless listing: " + out)
        expected = [l.rstrip() for l in open(dump, encoding="utf-8").read().split("\n")[:25]]
        check(any("hotovo" in l for l in expected), "the listing is not in the dump")
        terminal_run(sestava, tmp, expected, check)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{check.passed} passed, {len(check.failures)} failed, {len(check.skipped)} parts skipped")
    if check.failures:
        return 1
    return SKIPPED if check.skipped else 0


if __name__ == "__main__":
    sys.exit(main())
