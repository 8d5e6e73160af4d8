#!/usr/bin/env python3
"""Copies of the program sharing one relation and one text file, as
stations do: two copies appending to one relation at once lose no record
and number every one of them once; two copies writing lines to one text
file with `.write` lose none and never mix two lines; a copy that searches
by key finds what another copy appended or rewrote after its first search."""
import os
import subprocess
import sys
import tempfile
import time

RUN_TIMEOUT = 60
STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"


def to_koi8(binary, text, path):
    utf8 = path + ".utf8"
    with open(utf8, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([binary, "--to-koi8", utf8, path], check=True, timeout=30)
    os.remove(utf8)


def command(binary, tmp, name):
    return [binary, "--headless", "--log-dir", os.path.join(tmp, "log"),
            "--system-dir", os.path.dirname(binary), name]


def start(binary, tmp, name):
    return subprocess.Popen(command(binary, tmp, name), cwd=tmp, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)


def finish(p, what, failures):
    try:
        out, _ = p.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        p.kill()
        failures.append(f"{what}: the run did not end")
        return ""
    text = out.decode("utf-8", errors="replace")
    if p.returncode != 0:
        failures.append(f"{what}: exit code {p.returncode}: {text}")
    return text


APPENDER = """.enable substitution
_openrw o data.rvs data
i = 0
.do i < {n}
.inc i
_null o
o.cislo = {base} + i
o.jmeno := kopie {base}
_write o 0
.end_do
_close o
"""

COUNTER = """.enable substitution
_openr o data.rvs data
n = 0
s = 0
_read +o
.do "'$eof'" = "n"
.inc n
s = s + o.cislo
_read +o
.end_do
;živých 'n' součet 's'
"""

WRITER = """.enable substitution
.opena 1 spolecny.txt
i = 0
.do i < {n}
.inc i
.write 1 kopie {base} radek 'i' konec
.end_do
.close 1
"""

SEARCHER = """.enable substitution
_openr o data.rvs data
_putkey o cislo
_search o 2
;první hledání 'o.jmeno' eof='$eof'
_search o 5000
;ještě není eof='$eof'
.open 1 pripraven.txt
.close 1
k = 0
.testfile pokracuj.txt
.do "'$eof'" = "y"
.inc k
.if k > 2000000 .exit
.testfile pokracuj.txt
.end_do
_search o 5000
;připsaná 'o.jmeno' eof='$eof'
_search o 2
;přepsaná 'o.jmeno' eof='$eof'
"""

CHANGER = """.enable substitution
_openrw o data.rvs data
_null o
o.cislo = 5000
o.jmeno := připsaná
_write o 0
_putkey o cislo
_search o 2
o.jmeno := přepsaná
_write o -1
_close o
"""


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-shared-") as tmp:
        with open(os.path.join(tmp, "data.rvs"), "w") as f:
            f.write(STRUCTURE)
        n = 3000  # several reservations each, so that the two copies interleave
        to_koi8(binary, APPENDER.format(n=n, base=0), os.path.join(tmp, "a.cmd"))
        to_koi8(binary, APPENDER.format(n=n, base=100000), os.path.join(tmp, "b.cmd"))
        to_koi8(binary, COUNTER, os.path.join(tmp, "count.cmd"))
        a, b = start(binary, tmp, "a"), start(binary, tmp, "b")
        finish(a, "appender a", failures)
        finish(b, "appender b", failures)
        out = finish(start(binary, tmp, "count"), "counter", failures)
        total = sum(range(1, n + 1)) + sum(100000 + i for i in range(1, n + 1))
        if f"živých {2 * n} součet {total}" not in out:
            failures.append(f"appends lost or doubled: {out.strip()}, expected {2 * n} records summing to {total}")

        to_koi8(binary, WRITER.format(n=n, base=1), os.path.join(tmp, "w1.cmd"))
        to_koi8(binary, WRITER.format(n=n, base=2), os.path.join(tmp, "w2.cmd"))
        w1, w2 = start(binary, tmp, "w1"), start(binary, tmp, "w2")
        finish(w1, "writer 1", failures)
        finish(w2, "writer 2", failures)
        lines = open(os.path.join(tmp, "spolecny.txt"), "rb").read().split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        want = sorted(f"kopie {c} radek {i} konec".encode()
                      for c in (1, 2) for i in range(1, n + 1))
        if sorted(lines) != want:
            failures.append(f"text lines lost or mixed: {len(lines)} lines, expected {len(want)}")

        to_koi8(binary, SEARCHER, os.path.join(tmp, "search.cmd"))
        to_koi8(binary, CHANGER, os.path.join(tmp, "change.cmd"))
        s = start(binary, tmp, "search")
        deadline = time.time() + RUN_TIMEOUT
        while not os.path.exists(os.path.join(tmp, "pripraven.txt")) and time.time() < deadline and s.poll() is None:
            time.sleep(0.02)
        finish(start(binary, tmp, "change"), "changer", failures)
        open(os.path.join(tmp, "pokracuj.txt"), "w").close()
        out = finish(s, "searcher", failures)
        for want_line in ("první hledání kopie 0 eof=n", "ještě není eof=y", "připsaná připsaná eof=n",
                          "přepsaná přepsaná eof=n"):
            if want_line not in out:
                failures.append(f"search: missing '{want_line}' in:\n{out}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
