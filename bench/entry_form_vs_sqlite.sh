#!/usr/bin/env bash
# Times moving through the data entry form record by record: `vst` over a
# relation of n records driven by n Page Down keys, less the same run with
# one key (start-up, opening and drawing), per move; beside it SQLite
# stepping through the same rows one lookup at a time, each in one run.
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
n="${2:-20000}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
. "$(dirname "$0")/lib/people_relation.sh"
make_people_relation "$bin" "$dir" "$n" up
printf 'vst osoby.rvf osoby\n' > "$dir/form.cmd"
/usr/bin/python3 - "$dir" "$n" <<'PY'
import sys
d, n = sys.argv[1], int(sys.argv[2])
open(f"{d}/one.keys", "w").write("<SD><ESC>")
open(f"{d}/all.keys", "w").write("<SD>" * n + "<ESC>")
PY
t0=$(date +%s.%N); (cd "$dir" && "$bin" --headless --keys one.keys form >/dev/null); t1=$(date +%s.%N)
(cd "$dir" && "$bin" --headless --keys all.keys form >/dev/null); t2=$(date +%s.%N)
/usr/bin/python3 - "$dir" "$n" "$t0" "$t1" "$t2" <<'PY'
import sqlite3, sys, time
d, n = sys.argv[1], int(sys.argv[2])
t0, t1, t2 = map(float, sys.argv[3:6])
db = sqlite3.connect(":memory:")
db.execute("create table osoby (cislo integer primary key, jmeno text, castka real)")
db.executemany("insert into osoby values (?, 'osoba', ?)", ((i, i / 100) for i in range(1, n + 1)))
s0 = time.monotonic()
for i in range(1, n + 1):
    db.execute("select * from osoby where cislo = ?", (i,)).fetchone()
s1 = time.monotonic()
moves = (t2 - t1) - (t1 - t0)
print(f"{n} moves to the next record: sestava {moves / n * 1e6:.1f} us per move "
      f"(run with one move {t1 - t0:.3f} s, with {n} moves {t2 - t1:.3f} s), "
      f"sqlite lookup {(s1 - s0) / n * 1e6:.1f} us per row")
PY
