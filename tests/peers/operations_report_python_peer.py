#!/usr/bin/env python3
"""tbn and zmt against Python over the rows of an SQLite table: generated
relations (Czech names with ties, stored in no particular order) are read
by tbn with one control break on the name, and its group sums and grand
total must be what itertools.groupby gives over the rows in stored order
(A, A, B, A is three groups); zmt writes every row through a print block
and must write what Python's formatting of the same rows writes."""
import itertools
import os
import random
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from operations_sqlite_peer import STRUCTURE, WORDS, fill, run  # noqa: E402

TBN = ("%tbn\nosoby.rvs osoby\n.\nPřehled\n0\n250\n1\n2\n1\ncastka.\njmeno.\n"
       "\"H|\"\n\"G|\" jmeno\n\"R|\" castka\n\"S|\" jmeno \"|\" castka\n\"T|\" castka\n%\n")
ZMT = "%zmt\nds.\nradky.txt\nosoby.rvs osoby\n \n\ncislo \"|\" jmeno \"|\" castka\n%\n"


def compare(seed, n, binary, failures):
    rnd = random.Random(seed)
    rows = [(rnd.randint(0, 30), rnd.choice(WORDS[:4]), rnd.randint(-500, 5000) / 100) for _ in range(n)]
    db = sqlite3.connect(":memory:")
    db.execute("create table t (pos integer, cislo integer, jmeno text, castka real)")
    db.executemany("insert into t values (?,?,?,?)", [(i, *r) for i, r in enumerate(rows)])
    stored = list(db.execute("select cislo, jmeno, castka from t order by pos"))
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        # The date text of the report heading comes from datum.dat.
        with open(os.path.join(cwd, "datum.dat"), "wb") as f:
            f.write(b"03.01.2027  \n")
        fill(binary, cwd, rows)

        out = run(binary, cwd, TBN)
        groups = [(j, round(sum(round(k, 2) for _, _, k in g), 2))
                  for j, g in itertools.groupby(stored, key=lambda r: r[1])]
        got = [tuple(x.strip() for x in line[2:].split("|")) for line in out.splitlines() if line.startswith("S|")]
        want = [(j, f"{s:.2f}") for j, s in groups]
        total = [line[2:].strip() for line in out.splitlines() if line.startswith("T|")]
        want_total = f"{round(sum(round(k, 2) for _, _, k in stored), 2):.2f}"
        if got != want or total != [want_total]:
            failures.append(f"tbn seed {seed} n {n}: {got[:3]} {total} against {want[:3]} {want_total}")

        run(binary, cwd, ZMT)
        with open(os.path.join(cwd, "radky.txt"), "rb") as f:
            written = f.read()
        want_lines = "".join(f"{c:8d}|{j:<20}|{k:9.2f}\r\n" for c, j, k in stored)
        with open(os.path.join(cwd, "want.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(want_lines)
        subprocess.run([binary, "--to-koi8", os.path.join(cwd, "want.txt"), os.path.join(cwd, "want.dat")], check=True)
        with open(os.path.join(cwd, "want.dat"), "rb") as f:
            want_bytes = f.read()
        if written != want_bytes:
            failures.append(f"zmt seed {seed} n {n}")


def main():
    binary = sys.argv[1]
    failures = []
    for seed, n in ((1, 1), (2, 7), (3, 60), (4, 400)):
        compare(seed, n, binary, failures)
    for f in failures:
        print("FAIL", f)
    print(f"{4 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
