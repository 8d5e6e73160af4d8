#!/usr/bin/env bash
# Times spo (a relation of n records joined with one of n/10 by a text key)
# and tbn (n records in two break levels with group sums and a total into a
# print file), each a command file run by `sestava --headless`, against the
# sqlite3 CLI doing the same job in one run: a LEFT JOIN into a new table,
# and GROUP BY sums per name and number, per name and in total. The same
# rows are loaded into both beforehand; only the operation is timed. A
# Python dict join of the same rows (from CSV to CSV) is timed beside spo,
# and zmt (every record as a text line through a print block) beside Python
# writing the same lines from the CSV; the two files must be equal.
# Usage: operations_vs_sqlite.sh [binary] [n ...]   (default n: 10000 100000 1000000)
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10000 100000 1000000)
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
for n in "${sizes[@]}"; do
  dir=$(mktemp -d)
  [ -n "${KEEP:-}" ] || trap 'rm -rf "$dir"' EXIT
  /usr/bin/python3 - "$dir" "$n" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
m = max(1, n // 10)
open(os.path.join(d, "osoby.rvs"), "w").write(
    "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n")
open(os.path.join(d, "mzdy.rvs"), "w").write("14 6\njmeno 2 2 0 20 58 20 13\nplat 4 12 200 2 32 9 13\n$\n")
open(os.path.join(d, "spoj.rvs"), "w").write(
    "18 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\nplat 4 16 200 2 32 9 13\n$\n")
open(os.path.join(d, "datum.dat"), "w").write("03.01.2027  \n")
# Records in the order of the break keys: name, then number.
rows = sorted(((i * 7919) % (m * 2), f"J{(i * 7919) % (m * 2):07d}", (i * 37) % 100 / 100) for i in range(n))
rows = [(c % 50, j, k) for c, j, k in rows]
wages = [(f"J{i * 2:07d}", (i * 13) % 9000 / 100) for i in range(m)]
# A command file has a size limit: the records go in chunks, each its own run.
chunk = 100000
for part in range(0, n, chunk):
    with open(os.path.join(d, f"fill{part // chunk}.cmd"), "w") as f:
        f.write(("_openw" if part == 0 else "_openrw") + " o osoby.rvs osoby\n")
        for c, j, k in rows[part:part + chunk]:
            f.write(f"_null o\no.cislo = {c}\no.jmeno := {j}\no.castka = {k:.2f}\n_write o 0\n")
        f.write("_close o\n")
with open(os.path.join(d, "fillm.cmd"), "w") as f:
    f.write("_openw m mzdy.rvs mzdy\n")
    for j, p in wages:
        f.write(f"_null m\nm.jmeno := {j}\nm.plat = {p:.2f}\n_write m 0\n")
    f.write("_close m\n")
with open(os.path.join(d, "osoby.csv"), "w") as f:
    for i, (c, j, k) in enumerate(rows):
        f.write(f"{i},{c},{j},{k:.2f}\n")
with open(os.path.join(d, "mzdy.csv"), "w") as f:
    for i, (j, p) in enumerate(wages):
        f.write(f"{i},{j},{p:.2f}\n")
PY
  for f in $(cd "$dir" && ls fill[0-9]*.cmd | sort -V) fillm.cmd; do (cd "$dir" && "$bin" --headless "${f%.cmd}" >/dev/null); done
  [ -n "${KEEP:-}" ] && echo "$dir"
  sqlite3 "$dir/t.db" "create table t1 (pos integer, cislo integer, jmeno text, castka real);
    create table t2 (pos integer, jmeno text, plat real);" ".mode csv" ".import $dir/osoby.csv t1" ".import $dir/mzdy.csv t2"
  printf '%%spo\nosoby.rvs osoby\nmzdy.rvs mzdy\nspoj.rvs spoj\njmeno.\n!\n!\n \n%%\n' > "$dir/join.cmd"
  printf '.fix_output sestava.lis\n%%tbn\nosoby.rvs osoby\nso.\nPrehled\n0\n100\n1\n2\n1\ncastka.\njmeno,cislo.\n"== sestava =="\n"Jmeno: " jmeno\n"  Cislo: " cislo\n"    " castka\n"  soucet cisla" castka\n"soucet jmena" castka\n"celkem" castka\n%%\n' > "$dir/report.cmd"
  printf '%%zmt\nds.\nradky.txt\nosoby.rvs osoby\n \n \ncislo " " jmeno " " castka\n%%\n' > "$dir/lines.cmd"
  t0=$(date +%s.%N); (cd "$dir" && "$bin" --headless join >/dev/null); t1=$(date +%s.%N)
  sqlite3 "$dir/t.db" "create table spoj as select t1.cislo, t1.jmeno, t1.castka, w.plat from t1 left join
    (select jmeno, plat, row_number() over (partition by jmeno order by pos) rn from t2) w
    on w.jmeno = t1.jmeno and w.rn = 1 order by t1.pos;"; t2=$(date +%s.%N)
  # A Python dict join of the same rows: first partner per name, every row of T1 once.
  tp0=$(date +%s.%N)
  /usr/bin/python3 - "$dir" <<'PY'
import os, sys
d = sys.argv[1]
first = {}
for line in open(os.path.join(d, "mzdy.csv")):
    pos, j, p = line.rstrip("\n").split(",")
    first.setdefault(j, p)
with open(os.path.join(d, "py_join.csv"), "w") as out:
    for line in open(os.path.join(d, "osoby.csv")):
        pos, c, j, k = line.rstrip("\n").split(",")
        out.write(f"{c},{j},{k},{first.get(j, '')}\n")
PY
  tp1=$(date +%s.%N)
  (cd "$dir" && SESTAVA_CLOCK="2027-01-03 09:05:07" "$bin" --headless report >/dev/null); t3=$(date +%s.%N)
  sqlite3 "$dir/t.db" "select jmeno, cislo, sum(castka) from t1 group by jmeno, cislo
    union all select jmeno, null, sum(castka) from t1 group by jmeno
    union all select null, null, sum(castka) from t1;" > "$dir/sqlite.out"; t4=$(date +%s.%N)
  tz0=$(date +%s.%N); (cd "$dir" && "$bin" --headless lines >/dev/null); tz1=$(date +%s.%N)
  /usr/bin/python3 - "$dir" <<'PY'
import os, sys
d = sys.argv[1]
with open(os.path.join(d, "py_radky.txt"), "w", newline="") as out:
    for line in open(os.path.join(d, "osoby.csv")):
        pos, c, j, k = line.rstrip("\n").split(",")
        out.write(f"{int(c):8d} {j:<20} {float(k):9.2f}\r\n")
PY
  tz2=$(date +%s.%N)
  same=$(cmp -s "$dir/radky.txt" "$dir/py_radky.txt" && echo equal || echo DIFFERENT)
  joined=$(sqlite3 "$dir/t.db" "select count(*) from spoj")
  /usr/bin/python3 - "$n" "$t0" "$t1" "$t2" "$tp0" "$tp1" "$t3" "$t4" "$joined" "$(wc -l < "$dir/sestava.lis")" \
    "$tz0" "$tz1" "$tz2" "$same" <<'PY'
import sys
n = int(sys.argv[1])
t0, t1, t2, tp0, tp1, t3, t4 = map(float, sys.argv[2:9])
joined, lines = sys.argv[9], sys.argv[10]
tz0, tz1, tz2 = map(float, sys.argv[11:14])
zmt, pylines = tz1 - tz0, tz2 - tz1
spo, join, py, tbn, group = t1 - t0, t2 - t1, tp1 - tp0, t3 - tp1, t4 - t3
print(f"n={n}: spo {spo:.3f} s, sqlite join {join:.3f} s ({joined} rows), spo/sqlite = {spo / join:.2f}, "
      f"python dict join {py:.3f} s, spo/python = {spo / py:.2f}; "
      f"tbn {tbn:.3f} s ({lines} lines), sqlite group by {group:.3f} s, tbn/sqlite = {tbn / group:.2f}; "
      f"zmt {zmt:.3f} s, python lines {pylines:.3f} s, zmt/python = {zmt / pylines:.2f} (files {sys.argv[14]})")
PY
  [ -n "${KEEP:-}" ] || rm -rf "$dir"
  trap - EXIT
done
