#!/usr/bin/env bash
# Times a search in the data entry form: `vst` over a relation of n records
# opened through its index on cislo, driven by k condition searches
# "cislo v" (F4), less the same run with one search, per search; beside it
# the same searches in the relation opened without the index (every record
# read), and SQLite looking the rows up through its primary key.
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
n="${2:-100000}"
k="${3:-200}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
. "$(dirname "$0")/lib/people_relation.sh"
make_people_relation "$bin" "$dir" "$n" down index
printf 'vst osoby.ix osoby\n' > "$dir/indexed.cmd"
printf 'vst osoby.rvf osoby\n' > "$dir/plain.cmd"
/usr/bin/python3 - "$dir" "$n" "$k" <<'PY'
import random, sys
d, n, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(7)
values = [rnd.randint(1, n) for _ in range(k)]
open(f"{d}/values", "w").write(" ".join(map(str, values)))
open(f"{d}/one.keys", "w").write(f"<F4>cislo {values[0]}\n<ESC>")
open(f"{d}/all.keys", "w").write("".join(f"<F4>cislo {v}\n" for v in values) + "<ESC>")
PY
run() { local t0 t1; t0=$(date +%s.%N); (cd "$dir" && "$bin" --headless --keys "$2" "$1" >/dev/null); t1=$(date +%s.%N); echo "$t0,$t1"; }
i1=$(run indexed one.keys); ik=$(run indexed all.keys)
p1=$(run plain one.keys); pk=$(run plain all.keys)
/usr/bin/python3 - "$dir" "$n" "$k" "$i1" "$ik" "$p1" "$pk" <<'PY'
import sqlite3, sys, time
d, n, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
i1, ik, p1, pk = (float(b) - float(a) for a, b in (t.split(",") for t in sys.argv[4:8]))
values = list(map(int, open(f"{d}/values").read().split()))
db = sqlite3.connect(":memory:")
db.execute("create table osoby (cislo integer primary key, jmeno text, castka real)")
db.executemany("insert into osoby values (?, 'osoba', ?)", ((i, i * 0.75) for i in range(1, n + 1)))
s0 = time.monotonic()
for v in values:
    db.execute("select * from osoby where cislo = ?", (v,)).fetchone()
s1 = time.monotonic()
per = lambda one, many: ((many - one) / (k - 1)) * 1e3 if k > 1 else many * 1e3
print(f"{k} searches in {n} records: sestava through the index {per(i1, ik):.3f} ms per search "
      f"(runs {i1:.3f} s and {ik:.3f} s), without the index {per(p1, pk):.3f} ms per search "
      f"(runs {p1:.3f} s and {pk:.3f} s), sqlite primary key {(s1 - s0) / k * 1e3:.4f} ms per search")
PY
