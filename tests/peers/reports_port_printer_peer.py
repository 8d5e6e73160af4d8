#!/usr/bin/env python3
"""A port printer that takes nothing: LPT1 is the far end of a pty pair
whose near end nobody reads. The report fills the terminal's buffer, its
write times out, message 146 is shown and the unattended run answers Esc,
which abandons the printer output; the next report (to a print file) still
works, and the program ends normally."""
import os
import pty
import shutil
import subprocess
import sys
import tempfile

LINES = 20000


def main():
    binary = sys.argv[1]
    build = os.path.dirname(binary)
    master, slave = pty.openpty()
    slave_path = os.ttyname(slave)
    try:
        with tempfile.TemporaryDirectory(prefix="sestava-lpt-") as tmp:
            with open(os.path.join(tmp, "dlouhy.txt"), "w") as f:
                for i in range(LINES):
                    f.write(f"radek {i:05d} " + "x" * 60 + "\n")
            with open(os.path.join(tmp, "kratky.txt"), "w") as f:
                f.write("jeden\ndva\n")
            with open(os.path.join(tmp, "case.cmd"), "w") as f:
                f.write("%lst\ndlouhy.txt\nfo:60:80.\n%\n"
                        ".fix_output vystup.lis\n%lst\nkratky.txt\nso.\n%\n;konec\n")
            env = dict(os.environ, HOME=tmp, SESTAVA_CLOCK="2027-01-03 09:05:07", SESTAVA_PRINTER_TIMEOUT="1")
            p = subprocess.run([binary, "--headless", "--system-dir", build, "--log-dir", os.path.join(tmp, "log"),
                                "--lpt", "1=" + slave_path, "case"],
                               cwd=tmp, env=env, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
            out = p.stdout.decode("utf-8", "replace")
            failures = []
            if p.returncode != 0:
                failures.append(f"exit code {p.returncode}")
            if "Tiskárna neodpovídá" not in out:
                failures.append("message 146 was not shown")
            if not out.rstrip().endswith("konec"):
                failures.append("the run did not reach its end")
            lis = os.path.join(tmp, "vystup.lis")
            if not os.path.exists(lis) or b"dva" not in open(lis, "rb").read():
                failures.append("the next report was not written")
            if failures:
                print("FAIL: " + "; ".join(failures))
                print(out)
                print(p.stderr.decode("utf-8", "replace"))
                return 1
            print("1 passed, 0 failed")
            return 0
    finally:
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    sys.exit(main())
