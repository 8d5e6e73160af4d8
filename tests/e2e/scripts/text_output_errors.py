#!/usr/bin/env python3
"""Lines kept in a text slot's buffer that cannot be written are reported,
never dropped in silence: the run gets a file size limit (RLIMIT_FSIZE,
with SIGXFSZ ignored, so that a write past it fails with EFBIG), and a
`.write` whose buffer cannot go out is error 111 with the file's name, and
lines still held when the program ends are named on the standard error."""
import os
import resource
import signal
import subprocess
import sys
import tempfile

LIMIT = 10000  # bytes any file of the run may reach


def limited():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (LIMIT, LIMIT))


def run(binary, tmp, name, text):
    with open(os.path.join(tmp, name + ".cmd"), "w", encoding="ascii") as f:
        f.write(".enable substitution\n" + text)
    return subprocess.run([binary, "--headless", "--log-dir", os.path.join(tmp, "log"),
                           "--system-dir", os.path.dirname(binary), name],
                          cwd=tmp, capture_output=True, timeout=30, preexec_fn=limited, stdin=subprocess.DEVNULL)


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-textout-") as tmp:
        # Larger than the limit: a buffer that fills fails while the loop writes.
        p = run(binary, tmp, "loop", ".enable substitution\n.open 1 velky.txt\ni = 0\n.do i < 3000\n.inc i\n"
                                     ".write 1 line 'i' of a file that cannot grow\n.end_do\n.close 1\n;konec\n")
        out = p.stdout.decode(errors="replace")
        if "velky.txt" not in out or "konec" in out or p.returncode == 0:
            failures.append(f"failed buffer write not reported as an error: exit {p.returncode}, output {out!r}")
        # Two lines beside a file already at the limit, held until the end.
        with open(os.path.join(tmp, "plny.txt"), "wb") as f:
            f.write(b"x" * LIMIT)
        p = run(binary, tmp, "end", ".opena 1 plny.txt\n.write 1 first held line\n.write 1 second\n;konec\n")
        err = p.stderr.decode(errors="replace")
        if "plny.txt" not in err or "could not be written" not in err:
            failures.append(f"lines lost at the end of the run without a word: stderr {err!r}")
        # And at `.close`, with the program going on through `.onerr`.
        p = run(binary, tmp, "close", ".opena 1 plny.txt\n.write 1 held\n.onerr #\n.close 1\n;chyba '$filerr'\n")
        out = p.stdout.decode(errors="replace")
        if "chyba 111" not in out:
            failures.append(f"failed write at .close not error 111: {out!r}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
