#!/usr/bin/env python3
"""akk and edk against SQLite on generated relations (Czech names, repeated
keys, keys that match nothing): akk's corrections of every record with the
typed key against UPDATE ... WHERE, its new records against INSERT, and its
closing listing against the rows those statements touched; edk's
corrections of the records a condition selects against UPDATE ... WHERE."""
import os
import random
import sqlite3
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from operations_sqlite_peer import WORDS, fill, listing, run  # noqa: E402

# The structure file goes on with the key list and the fields to enter.
STRUCTURE = ("16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
             "cislo.\njmeno castka\nend\n")


def compare(seed, n, binary, failures):
    rnd = random.Random(seed)
    rows = [(rnd.randint(0, 20), rnd.choice(WORDS), rnd.randint(-500, 5000) / 100) for _ in range(n)]
    db = sqlite3.connect(":memory:")
    db.execute("create table t (pos integer primary key, cislo integer, jmeno text, castka real)")
    db.executemany("insert into t (cislo, jmeno, castka) values (?,?,?)", rows)
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        fill(binary, cwd, rows)

        # akk: some keys present (every record with the key is corrected), some
        # new; the listing shows every record the run wrote, once.
        answers, touched = ["osoby.rvs osoby"], set()
        for _ in range(8):
            key = rnd.randint(0, 30)
            value = rnd.randint(0, 9999) / 100
            matches = db.execute("select count(*) from t where cislo = ?", (key,)).fetchone()[0]
            answers.append(str(key))
            if matches:
                answers += [f"castka = {value:.2f}", "Y"] * matches
                touched |= {p for (p,) in db.execute("select pos from t where cislo = ?", (key,))}
                db.execute("update t set castka = ? where cislo = ?", (value, key))
            else:
                name = rnd.choice(WORDS)
                answers += [name, f"{value:.2f}", "Y", ""]
                touched.add(db.execute("insert into t (cislo, jmeno, castka) values (?,?,?)", (key, name, value)).lastrowid)
        answers.append(";")
        out = run(binary, cwd, "%akk\n" + "\n".join(answers) + "\n%\n")
        want = [(c, j, round(k, 2)) for c, j, k in db.execute("select cislo, jmeno, castka from t order by pos")]
        if listing(binary, cwd, "osoby") != want:
            failures.append(f"akk seed {seed} n {n}: relation")
        listed = out.split("Doplněné řádky AKK do ", 1)[-1]
        if listed.count("\ncislo ") != len(touched):
            failures.append(f"akk seed {seed} n {n}: {listed.count(chr(10) + 'cislo ')} listed, {len(touched)} written")

        # edk: every record with castka above a limit gets one more, once.
        limit = rnd.randint(0, 40)
        count = db.execute("select count(*) from t where castka > ?", (limit,)).fetchone()[0]
        script = ["%edk", "osoby.rvs osoby", f"castka > {limit}"]
        # Each record written no longer satisfies the condition: the search goes on.
        script += ["castka = 0", "Y", f"castka > {limit}"] * count
        script += ["", "%"]
        db.execute("update t set castka = 0 where castka > ?", (limit,))
        run(binary, cwd, "\n".join(script) + "\n")
        want = [(c, j, round(k, 2)) for c, j, k in db.execute("select cislo, jmeno, castka from t order by pos")]
        if listing(binary, cwd, "osoby") != want:
            failures.append(f"edk seed {seed} n {n}")


def main():
    binary = sys.argv[1]
    failures = []
    cases = ((1, 1), (2, 15), (3, 80), (4, 300))
    for seed, n in cases:
        compare(seed, n, binary, failures)
    for f in failures:
        print("FAIL", f)
    print(f"{len(cases) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
