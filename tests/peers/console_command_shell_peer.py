"""Ctrl+F3 in the full-screen terminal: the console leaves the screen, the
user's shell runs on the restored terminal (it echoes what is typed, so the
terminal is in its normal mode), and when the shell ends the console comes
back repainted and the question it was asking still takes the answer.

Run as: python3 console_command_shell_peer.py <path-to-sestava>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import TmuxSession, run_peer  # noqa: E402

CASE = """.okno(1,3,3,5,30,0,0)
;pred shellem
.asks x "Dal"
.es
;odpoved 'x'
.pause 30
"""


def body(sestava, tmp, check):
    if not check.needs(["tmux"], "tmux missing"):
        return
    with open(os.path.join(tmp, "shell.cmd"), "w") as f:
        f.write(CASE)
    command = f"SHELL=/bin/sh PS1='sh> ' {sestava} --terminal --log-dir {tmp}/log shell"
    with TmuxSession(tmp, command, name="k") as term:
        def step(ok, what):
            if not check(ok, what):
                print(term.screen())
            return ok

        if not step(term.wait_for_text("pred shellem"), "the window was not shown"):
            return
        term.keys("C-F3")
        if not step(term.wait_for_text("sh>"), "Ctrl+F3 started no shell"):
            return
        if not step(not term.shows("pred shellem"), "the console's screen stayed while the shell ran"):
            return
        term.type("echo venku-$((40+2))")
        term.keys("Enter")
        if not step(term.wait_for_text("venku-42"), "the shell did not run the command"):
            return
        term.type("exit")
        term.keys("Enter")
        if not step(term.wait_for_text("pred shellem"), "the console was not repainted after the shell"):
            return
        term.type("ab")
        term.keys("Enter")
        step(term.wait_for_text("odpoved ab"), "the question did not take its answer after the shell")


if __name__ == "__main__":
    sys.exit(run_peer("sestava-sh-", body))
