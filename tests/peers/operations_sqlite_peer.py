#!/usr/bin/env python3
"""The operations against SQLite: a generator fills a relation (through the
program's own cursor statements) and an SQLite table with the same rows,
runs tri, zuz, sum, ari and ind (with lookups through the index) and their SQL
equivalents, and compares the listings.
The Czech collation registered in SQLite is built here from the order of
the alphabet ("CH" after "H"), not from the program. Then tri is killed
with SIGKILL at random moments: the relation must hold the same records,
in the old order or sorted, and after the next sort no image file stays."""
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

ALPHABET = ["A", "Á", "B", "C", "Č", "D", "Ď", "E", "É", "Ě", "F", "G", "H", "CH", "I", "Í", "J", "K", "L",
            "M", "N", "Ň", "O", "Ó", "P", "Q", "R", "Ř", "S", "Š", "T", "Ť", "U", "Ú", "Ů", "V", "W", "X",
            "Y", "Ý", "Z", "Ž"]
PRIMARY = {"A": 1, "Á": 1, "B": 2, "C": 3, "Č": 4, "D": 5, "Ď": 5, "E": 6, "É": 6, "Ě": 6, "F": 7, "G": 8,
           "H": 9, "CH": 10, "I": 11, "Í": 11, "J": 12, "K": 13, "L": 14, "M": 15, "N": 16, "Ň": 16, "O": 17,
           "Ó": 17, "P": 18, "Q": 19, "R": 20, "Ř": 21, "S": 22, "Š": 23, "T": 24, "Ť": 24, "U": 25, "Ú": 25,
           "Ů": 25, "V": 26, "W": 27, "X": 28, "Y": 29, "Ý": 29, "Z": 30, "Ž": 31}
WORDS = ["Čáp", "Chata", "Hora", "Cena", "Ďas", "Dům", "Šídlo", "Sova", "Žába", "Zub", "Ryba", "Řeka", "Áda",
         "Adam", "Ibis", "Chrt", "Hrad", "Eva", "Éra"]

STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"


def units(text):
    out, i, t = [], 0, text.upper()
    while i < len(t):
        if t[i:i + 2] == "CH":
            out.append("CH")
            i += 2
        else:
            out.append(t[i])
            i += 1
    return out


def czech_key(text):
    u = units(text)
    return ([PRIMARY.get(c, 0) for c in u], [ALPHABET.index(c) if c in ALPHABET else 99 for c in u], text)


def czech(a, b):
    ka, kb = czech_key(a), czech_key(b)
    return (ka > kb) - (ka < kb)


def run(binary, cwd, script, extra=()):
    with open(os.path.join(cwd, "gen.txt"), "w", encoding="utf-8") as f:
        # Quote substitution is off until a command file switches it on.
        f.write(".enable substitution\n" + script)
    subprocess.run([binary, "--to-koi8", os.path.join(cwd, "gen.txt"), os.path.join(cwd, "gen.cmd")], check=True)
    p = subprocess.run([binary, "--headless", *extra, "gen"], cwd=cwd, capture_output=True, timeout=240,
                       env=dict(os.environ, HOME=cwd))
    return p.stdout.decode("utf-8", "replace")


def listing(binary, cwd, name, spec=None):
    spec = spec or f"osoby.rvs {name}"
    out = run(binary, cwd, f"_openr o {spec}\n_read +o\n.do \"'$eof'\" = \"n\"\n;R|'o.cislo'|'o.jmeno'|'o.castka'\n_read +o\n.end_do\n_close o\n")
    rows = []
    for line in out.splitlines():
        if line.startswith("R|"):
            _, c, j, k = line.split("|")
            rows.append((int(c), j.strip(), round(float(k), 2)))
    return rows


def fill(binary, cwd, rows):
    lines = ["_openw o osoby.rvs osoby"]
    for c, j, k in rows:
        lines += ["_null o", f"o.cislo = {c}", f"o.jmeno := {j}", f"o.castka = {k:.2f}", "_write o 0"]
    lines.append("_close o")
    run(binary, cwd, "\n".join(lines) + "\n")


def compare(seed, n, binary, failures):
    rnd = random.Random(seed)
    rows = [(rnd.randint(0, 30), rnd.choice(WORDS), rnd.randint(-500, 5000) / 100) for _ in range(n)]
    db = sqlite3.connect(":memory:")
    db.create_collation("cs", czech)
    db.execute("create table t (pos integer, cislo integer, jmeno text, castka real)")
    db.executemany("insert into t values (?,?,?,?)", [(i, *r) for i, r in enumerate(rows)])
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        fill(binary, cwd, rows)
        # zuz against WHERE, in the stored order.
        run(binary, cwd, "zuz osoby.rvs osoby|osoby.rvs vyber|castka > 10|\n")
        want = [tuple(r) for r in db.execute("select cislo, jmeno, round(castka,2) from t where castka > 10 order by pos")]
        if listing(binary, cwd, "vyber") != want:
            failures.append(f"zuz seed {seed} n {n}")
        # sum against grouping by runs of equal keys, in the stored order.
        run(binary, cwd, "sum osoby.rvs osoby|osoby.rvs souc|cislo.|castka.|!|!\n")
        want, last = [], None
        for c, j, k in db.execute("select cislo, jmeno, castka from t order by pos"):
            if want and c == last:
                want[-1][2] += k
            else:
                want.append([c, j, k])
            last = c
        got = listing(binary, cwd, "souc")
        if [(c, j, round(k, 2)) for c, j, k in want] != got:
            failures.append(f"sum seed {seed} n {n}")
        # ari against UPDATE, record by record in place.
        fill(binary, cwd, rows)
        run(binary, cwd, "%ari\nosoby.rvs osoby\ncastka = castka * 2 - cislo\n%\n")
        want = [tuple(r) for r in db.execute("select cislo, jmeno, round(castka * 2 - cislo, 2) from t order by pos")]
        if listing(binary, cwd, "osoby") != want:
            failures.append(f"ari seed {seed} n {n}")
        fill(binary, cwd, rows)
        # ind against CREATE INDEX: the records read through the index in
        # key order, and point lookups of one key (the first entry of equal
        # keys, ties by record number) against queries using the index.
        run(binary, cwd, "ind osoby.rvs osoby|idx|cislo,jmeno-.|castka > 0|\n")
        db.execute("create index t_key on t (cislo, jmeno collate cs desc)")
        got = listing(binary, cwd, None, "idx.rda osoby")
        want = [tuple(r) for r in db.execute(
            "select cislo, jmeno, round(castka,2) from t where castka > 0 order by cislo, jmeno collate cs desc, pos")]
        if [(c, j) for c, j, _ in got] != [(c, j) for c, j, _ in want] or sorted(got) != sorted(want):
            failures.append(f"ind order seed {seed} n {n}")
        probes = range(-1, 32)
        out = run(binary, cwd, "_openr o idx.rda osoby\n_putkey o cislo\n" + "".join(
            f"_search o {k}\n;L|{k}|'$eof'|'o.cislo'|'o.jmeno'|'o.castka'\n" for k in probes))
        found = {}
        for line in out.splitlines():
            if line.startswith("L|"):
                _, k, eof, c, j, a = line.split("|")
                found[int(k)] = None if eof == "y" else (int(c), j.strip(), round(float(a), 2))
        for k in probes:
            r = db.execute("select cislo, jmeno, round(castka,2) from t where castka > 0 and cislo = ? "
                           "order by jmeno collate cs desc, pos limit 1", (k,)).fetchone()
            if found.get(k, "missing") != (tuple(r) if r else None):
                failures.append(f"ind lookup {k} seed {seed} n {n}: {found.get(k, 'missing')} != {r}")
                break
        # tri against ORDER BY with the collation: the key sequence, and the
        # multiset of records within equal keys (the sort is not stable).
        for budget in ("268435456", "4096"):
            fill(binary, cwd, rows)
            run(binary, cwd, "tri osoby.rvs osoby|jmeno-,cislo.\n", ("--sort-budget", budget))
            got = listing(binary, cwd, "osoby")
            want = [tuple(r) for r in db.execute(
                "select cislo, jmeno, round(castka,2) from t order by jmeno collate cs desc, cislo")]
            if [(j, c) for c, j, _ in got] != [(j, c) for c, j, _ in want] or sorted(got) != sorted(want):
                failures.append(f"tri seed {seed} n {n} budget {budget}")


def kill_test(binary, failures):
    rnd = random.Random(7)
    rows = [(rnd.randint(0, 1000), rnd.choice(WORDS), rnd.randint(0, 9999) / 100) for _ in range(3000)]
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        fill(binary, cwd, rows)
        original = listing(binary, cwd, "osoby")
        for attempt in range(6):
            with open(os.path.join(cwd, "k.txt"), "w") as f:
                f.write(f"tri osoby.rvs osoby|{'cislo' if attempt % 2 else 'castka'}.\n")
            subprocess.run([binary, "--to-koi8", os.path.join(cwd, "k.txt"), os.path.join(cwd, "k.cmd")], check=True)
            p = subprocess.Popen([binary, "--headless", "--sort-budget", "20000", "k"], cwd=cwd,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, HOME=cwd))
            time.sleep(rnd.uniform(0.0, 0.05))
            p.send_signal(signal.SIGKILL)
            p.wait()
            # What a kill during the copy leaves is finished by the next sort.
            run(binary, cwd, "tri osoby.rvs osoby|cislo.\n")
            got = listing(binary, cwd, "osoby")
            if sorted(got) != sorted(original) or [c for c, _, _ in got] != sorted(c for c, _, _ in original):
                failures.append(f"kill attempt {attempt}: records lost or not sorted")
            if any(n.endswith(".#tri") for n in os.listdir(cwd)):
                failures.append(f"kill attempt {attempt}: image file left")


def main():
    binary = sys.argv[1]
    failures = []
    for seed, n in ((1, 0), (2, 1), (3, 40), (4, 300), (5, 1200)):
        compare(seed, n, binary, failures)
    kill_test(binary, failures)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
