"""After an error in the full-screen terminal, the key that acknowledges the
message is not lost when it is a character: "bye" typed at the prompt that
follows the error ends the program (it used to arrive as "ye").

Run as: python3 terminal_key_after_error_peer.py <path-to-sestava>"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import TmuxSession, run_peer  # noqa: E402


def body(sestava, tmp, check):
    if not check.needs(["tmux"], "tmux missing"):
        return
    with open(os.path.join(tmp, "chyba.cmd"), "w") as f:
        f.write(".neznamy\n")
    with TmuxSession(tmp, f"{sestava} --terminal --log-dir {tmp}/log chyba", name="k") as term:
        if not check(term.wait_for_text("Neznámý příkaz"), "the error was not shown"):
            return
        term.type("bye")
        term.keys("Enter")
        if not check(term.wait_for_text("exited-", 20), "'bye' after the error did not end the program:"):
            print(term.screen())


if __name__ == "__main__":
    sys.exit(run_peer("sestava-tke-", body))
