"""Ctrl+F3 in the full-screen terminal: the console leaves the screen, the
user's shell runs on the restored terminal (it echoes what is typed, so the
terminal is in its normal mode), and when the shell ends the console comes
back repainted and the question it was asking still takes the answer.

Run as: python3 console_command_shell_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import skipped, wait_for  # noqa: E402

CASE = """.okno(1,3,3,5,30,0,0)
;pred shellem
.asks x "Dal"
.es
;odpoved 'x'
.pause 30
"""


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmux = shutil.which("tmux")
    if not tmux:
        return skipped("tmux missing")
    with tempfile.TemporaryDirectory(prefix="sestava-sh-") as tmp:
        with open(os.path.join(tmp, "shell.cmd"), "w") as f:
            f.write(CASE)
        sock = os.path.join(tmp, "tmux.sock")
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("TMUX", None)
        env.pop("DISPLAY", None)

        def t(*args):
            return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

        def screen():
            return t("capture-pane", "-p", "-t", "k").stdout

        def shows(text):
            return lambda: text in screen()

        def fail(what):
            print("FAIL: " + what)
            print(screen())
            return 1

        try:
            t("new-session", "-d", "-s", "k", "-x", "80", "-y", "25", "-c", tmp,
              f"unset DISPLAY; SHELL=/bin/sh PS1='sh> ' {sestava} --terminal --log-dir {tmp}/log shell;"
              " echo exited-$?; sleep 30")
            if not wait_for(shows("pred shellem")):
                return fail("the window was not shown")
            t("send-keys", "-t", "k", "C-F3")
            if not wait_for(shows("sh>")):
                return fail("Ctrl+F3 started no shell")
            if "pred shellem" in screen():
                return fail("the console's screen stayed while the shell ran")
            t("send-keys", "-t", "k", "-l", "echo venku-$((40+2))")
            t("send-keys", "-t", "k", "Enter")
            if not wait_for(shows("venku-42")):
                return fail("the shell did not run the command")
            t("send-keys", "-t", "k", "-l", "exit")
            t("send-keys", "-t", "k", "Enter")
            if not wait_for(shows("pred shellem")):
                return fail("the console was not repainted after the shell")
            t("send-keys", "-t", "k", "-l", "ab")
            t("send-keys", "-t", "k", "Enter")
            if not wait_for(shows("odpoved ab")):
                return fail("the question did not take its answer after the shell")
            print("ok")
            return 0
        finally:
            subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
