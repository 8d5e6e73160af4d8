#!/usr/bin/env python3
"""spo, roz and sje against SQLite on generated relations (Czech names as
join keys, repeated keys, missing partners, T1 and T2 in no particular
order): spo against a LEFT JOIN that takes the first T2 row in stored order
per key, roz against one SELECT per target, sje against INSERT ... SELECT."""
import os
import random
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from operations_sqlite_peer import STRUCTURE, WORDS, fill, run  # noqa: E402

WAGES = "14 6\njmeno 2 2 0 20 58 20 13\nplat 4 12 200 2 32 9 13\n$\n"
JOINED = "18 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\nplat 4 16 200 2 32 9 13\n$\n"


def rows_of(binary, cwd, structure, name, fields):
    body = "|".join(f"'o.{f}'" for f in fields)
    out = run(binary, cwd, f"_openr o {structure} {name}\n_read +o\n.do \"'$eof'\" = \"n\"\n;R|{body}\n_read +o\n"
                           ".end_do\n_close o\n")
    return [tuple(x.strip() for x in line.split("|")[1:]) for line in out.splitlines() if line.startswith("R|")]


def num(x):
    return f"{float(x or 0):.2f}"


def compare(seed, n, m, binary, failures):
    rnd = random.Random(seed)
    people = [(rnd.randint(0, 30), rnd.choice(WORDS), rnd.randint(-500, 5000) / 100) for _ in range(n)]
    wages = [(rnd.choice(WORDS + ["Nikdo"]), rnd.randint(0, 9000) / 100) for _ in range(m)]
    db = sqlite3.connect(":memory:")
    db.execute("create table t1 (pos integer, cislo integer, jmeno text, castka real)")
    db.execute("create table t2 (pos integer, jmeno text, plat real)")
    db.executemany("insert into t1 values (?,?,?,?)", [(i, *r) for i, r in enumerate(people)])
    db.executemany("insert into t2 values (?,?,?)", [(i, *r) for i, r in enumerate(wages)])
    with tempfile.TemporaryDirectory() as cwd:
        for name, text in (("osoby.rvs", STRUCTURE), ("mzdy.rvs", WAGES), ("spoj.rvs", JOINED)):
            with open(os.path.join(cwd, name), "w") as f:
                f.write(text)
        fill(binary, cwd, people)
        lines = ["_openw m mzdy.rvs mzdy"]
        for j, p in wages:
            lines += ["_null m", f"m.jmeno := {j}", f"m.plat = {p:.2f}", "_write m 0"]
        run(binary, cwd, "\n".join(lines + ["_close m"]) + "\n")

        # spo: every T1 row once, in T1's order, with its first partner.
        run(binary, cwd, "%spo\nosoby.rvs osoby\nmzdy.rvs mzdy\nspoj.rvs spoj\njmeno.\n!\n!\n \n%\n")
        want = [(str(c), j, num(k), num(p)) for c, j, k, p in db.execute(
            "select t1.cislo, t1.jmeno, t1.castka, w.plat from t1 left join "
            "(select jmeno, plat, row_number() over (partition by jmeno order by pos) rn from t2) w "
            "on w.jmeno = t1.jmeno and w.rn = 1 order by t1.pos")]
        got = [(c, j, num(k), num(p)) for c, j, k, p in rows_of(binary, cwd, "spoj.rvs", "spoj",
                                                                 ("cislo", "jmeno", "castka", "plat"))]
        if got != want:
            failures.append(f"spo seed {seed} n {n} m {m}")

        # roz: two overlapping targets.
        run(binary, cwd, "%roz\nosoby.rvs osoby\ncastka > 10\nosoby.rvs a\n \ncislo < 15\nosoby.rvs b\n \n%\n")
        for name, where in (("a", "castka > 10"), ("b", "cislo < 15")):
            want = [(str(c), j, num(k)) for c, j, k in db.execute(
                f"select cislo, jmeno, castka from t1 where {where} order by pos")]
            got = [(c, j, num(k)) for c, j, k in rows_of(binary, cwd, "osoby.rvs", name, ("cislo", "jmeno", "castka"))]
            if got != want:
                failures.append(f"roz {name} seed {seed} n {n}")

        # sje: a and b appended to a copy of the source.
        run(binary, cwd, "sje osoby.rvs|osoby|a|b\n")
        db.execute("create table u as select cislo, jmeno, castka from t1 order by pos")
        db.execute("insert into u select cislo, jmeno, castka from (select * from t1 where castka > 10 order by pos)")
        db.execute("insert into u select cislo, jmeno, castka from (select * from t1 where cislo < 15 order by pos)")
        want = [(str(c), j, num(k)) for c, j, k in db.execute("select * from u order by rowid")]
        got = [(c, j, num(k)) for c, j, k in rows_of(binary, cwd, "osoby.rvs", "osoby", ("cislo", "jmeno", "castka"))]
        if got != want:
            failures.append(f"sje seed {seed} n {n}")


def edd_dry_run(binary, failures):
    """edd with zk switched off changes no byte of the relation; with it on
    it makes the UPDATE that SQLite makes."""
    rnd = random.Random(11)
    people = [(i, rnd.choice(WORDS), rnd.randint(0, 9999) / 100) for i in range(200)]
    db = sqlite3.connect(":memory:")
    db.execute("create table t (pos integer, cislo integer, jmeno text, castka real)")
    db.executemany("insert into t values (?,?,?,?)", [(i, *r) for i, r in enumerate(people)])
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        fill(binary, cwd, people)
        edits = ["osoby.rvs osoby"] + [f"cislo {c} castka = {c * 2}" for c in range(0, 200, 7)] + ["end"]
        with open(os.path.join(cwd, "e.txt"), "w") as f:
            f.write("\n".join(edits) + "\n")
        before = open(os.path.join(cwd, "osoby.rda"), "rb").read()
        run(binary, cwd, "edd e.txt|zk.\n")
        if open(os.path.join(cwd, "osoby.rda"), "rb").read() != before:
            failures.append("edd dry run changed the relation")
        run(binary, cwd, "edd e.txt|.\n")
        db.execute("update t set castka = cislo * 2 where cislo % 7 = 0")
        want = [(str(c), j, num(k)) for c, j, k in db.execute("select cislo, jmeno, castka from t order by pos")]
        got = [(c, j, num(k)) for c, j, k in rows_of(binary, cwd, "osoby.rvs", "osoby", ("cislo", "jmeno", "castka"))]
        if got != want:
            failures.append("edd against UPDATE")


def main():
    binary = sys.argv[1]
    failures = []
    edd_dry_run(binary, failures)
    for seed, n, m in ((1, 0, 5), (2, 1, 0), (3, 40, 12), (4, 300, 40), (5, 1500, 400)):
        compare(seed, n, m, binary, failures)
    for f in failures:
        print("FAIL:", f)
    print(f"{0 if failures else 1} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
