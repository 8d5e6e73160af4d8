#!/usr/bin/env bash
# Times `.fnd` in a record table: a relation of n records opened through its
# index on cislo, k searches ".con cislo v" + ".fnd + +" for random v, less
# the same run with one search, per search; beside it the same searches in
# the relation opened without the index (every record read in turn), and
# SQLite looking the rows up through its primary key.
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
n="${2:-100000}"
k="${3:-200}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
. "$(dirname "$0")/lib/people_relation.sh"
make_people_relation "$bin" "$dir" "$n" down index
/usr/bin/python3 - "$dir" "$n" "$k" <<'PY'
import random, sys
d, n, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(7)
values = [rnd.randint(1, n) for _ in range(k)]
open(f"{d}/values", "w").write(" ".join(map(str, values)))
for relation, name in (("osoby.ix", "indexed"), ("osoby.rvf", "plain")):
    for count, suffix in ((1, "one"), (k, "all")):
        lines = [".enable substitution", f"_openr r {relation} osoby", ".okno(1,2,10,7,40,0,0)", ".cf r, 1, 0"]
        for v in values[:count]:
            lines += [f".con cislo {v}", ".fnd + +"]
        # The last search's record, so that a search that found nothing shows.
        lines.append(";věta '$strlen' eof='$eof'")
        open(f"{d}/{name}_{suffix}.u8", "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
for f in indexed_one indexed_all plain_one plain_all; do "$bin" --to-koi8 "$dir/$f.u8" "$dir/$f.cmd"; done
run() {
  local t0 t1 out
  t0=$(date +%s.%N); out=$(cd "$dir" && "$bin" --headless "$1"); t1=$(date +%s.%N)
  case "$out" in *"eof=y"*) echo "$1 found nothing: $out" >&2; exit 1 ;; esac
  echo "$t0,$t1"
}
i1=$(run indexed_one); ik=$(run indexed_all)
p1=$(run plain_one); pk=$(run plain_all)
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
print(f"{k} .fnd searches in {n} records: sestava through the index {per(i1, ik):.3f} ms per search "
      f"(runs {i1:.3f} s and {ik:.3f} s), without the index {per(p1, pk):.3f} ms per search "
      f"(runs {p1:.3f} s and {pk:.3f} s), sqlite primary key {(s1 - s0) / k * 1e3:.4f} ms per search")
PY
