"""After an error in the full-screen terminal, the key that acknowledges the
message is not lost when it is a character: "bye" typed at the prompt that
follows the error ends the program (it used to arrive as "ye").

Run as: python3 terminal_key_after_error_peer.py <path-to-sestava>"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_peers import skipped, wait_for  # noqa: E402


def main():
    sestava = os.path.abspath(sys.argv[1])
    tmux = shutil.which("tmux")
    if not tmux:
        return skipped("tmux missing")
    with tempfile.TemporaryDirectory(prefix="sestava-tke-") as tmp:
        with open(os.path.join(tmp, "chyba.cmd"), "w") as f:
            f.write(".neznamy\n")
        sock = os.path.join(tmp, "tmux.sock")
        env = dict(os.environ, TERM="xterm-256color")
        env.pop("TMUX", None)
        env.pop("DISPLAY", None)

        def t(*args):
            return subprocess.run([tmux, "-S", sock, *args], env=env, check=True, timeout=20,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

        def shows(text):
            return lambda: text in t("capture-pane", "-p", "-t", "k").stdout

        try:
            t("new-session", "-d", "-s", "k", "-x", "80", "-y", "25", "-c", tmp,
              f"unset DISPLAY; {sestava} --terminal --log-dir {tmp}/log chyba; echo exited-$?; sleep 30")
            if not wait_for(shows("Neznámý příkaz")):
                print("FAIL: the error was not shown")
                return 1
            t("send-keys", "-t", "k", "-l", "bye")
            t("send-keys", "-t", "k", "Enter")
            if not wait_for(shows("exited-"), 20):
                print("FAIL: 'bye' after the error did not end the program:")
                print(t("capture-pane", "-p", "-t", "k").stdout)
                return 1
            print("ok")
            return 0
        finally:
            subprocess.run([tmux, "-S", sock, "kill-server"], env=env, timeout=10,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
