#!/usr/bin/env python3
"""`.termnum n` gives a running copy terminal number n, the number its
temporary files carry: `$term` then says n, the lock file of n is held and
the one of the old number given back, a number another running copy holds
is refused with error 498 (and the copy keeps its own), and a number
outside 0..999 is error 63. Each copy's lock files are kept in a directory
of the test's own (XDG_RUNTIME_DIR)."""
import os
import subprocess
import sys
import tempfile
import time

RUN_TIMEOUT = 30

HOLDER = """.enable substitution
.termnum 321
$term
.open 1 drzi.txt
.write 1 '$strlen'
.close 1
k = 0
.testfile konec.txt
.do "'$eof'" = "y"
.inc k
.if k > 50000000 .exit
.testfile konec.txt
.end_do
"""

OTHER = """.enable substitution
$term
;vlastni '$strlen'
.onerr #
.termnum 321
;obsazene 'error' '$filerr'
$term
;stale '$strlen'
.onerr #
.termnum 1000
;mimo 'error' '$filerr'
.termnum 322
$term
;nove '$strlen'
"""


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-termnum-") as tmp:
        locks = os.path.join(tmp, "run")
        os.mkdir(locks, 0o700)
        env = dict(os.environ, HOME=tmp, XDG_RUNTIME_DIR=locks)
        for name, text in (("drzi.cmd", HOLDER), ("jiny.cmd", OTHER)):
            with open(os.path.join(tmp, name), "w", encoding="ascii") as f:
                f.write(text)
        holder = subprocess.Popen([binary, "--headless", "drzi"], cwd=tmp, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            deadline = time.time() + RUN_TIMEOUT
            held = os.path.join(tmp, "drzi.txt")
            while not (os.path.exists(held) and os.path.getsize(held) > 0) and time.time() < deadline:
                if holder.poll() is not None:
                    break
                time.sleep(0.01)
            got = open(held).read().strip() if os.path.exists(held) else ""
            if got != "321":
                failures.append(f"the holder's $term after .termnum 321 is {got!r}")
            names = sorted(os.listdir(locks))
            if "sestava-terminal-321.lock" not in names or len(names) != 1:
                failures.append(f"lock files while the holder runs: {names}")
            p = subprocess.run([binary, "--headless", "jiny"], cwd=tmp, env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=RUN_TIMEOUT)
            out = p.stdout.decode("utf-8", "replace").splitlines()
            own = next((l.split()[1] for l in out if l.startswith("vlastni")), None)
            want = [f"vlastni {own}", "obsazene y 498", f"stale {own}", "mimo y 63", "nove 322"]
            if own is None or own == "321" or out != want:
                failures.append(f"the other copy said {out}, expected {want}")
        finally:
            open(os.path.join(tmp, "konec.txt"), "w").close()
            try:
                holder.wait(timeout=RUN_TIMEOUT)
            except subprocess.TimeoutExpired:
                holder.kill()
                failures.append("the holder did not end")
        left = os.listdir(locks)
        if left:
            failures.append(f"lock files left after both ended: {left}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
