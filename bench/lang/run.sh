#!/usr/bin/env bash
# The command language where users meet it: each workload is a command file
# run by `sestava --headless`, beside the same program in tclsh (the loop in
# a proc, where Tcl compiles its variables to slots), in python3 (in a
# function) and, for the store, in the sqlite3 command-line shell on the
# same data. Whole-process times, the median of RUNS runs; the ratio is
# sestava / peer (below 1 means sestava is faster).
#
#   bench/lang/run.sh [path/to/sestava]        the sizes of the table
#   SCALE=0.1 bench/lang/run.sh                every size times 0.1
#   RUNS=5 bench/lang/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "${1:-$here/../../build/sestava}")
runs=${RUNS:-3}
scale=${SCALE:-1}
py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

size() { $py -c "print(max(1, int($1 * $scale)))"; }

# median_time CMD... : prints the median wall time in seconds of RUNS runs.
median_time() {
  local times=()
  for ((r = 0; r < runs; r++)); do
    local t0 t1
    t0=$(date +%s.%N)
    (cd "$work" && "$@" >/dev/null 2>&1) || { echo "failed: $*" >&2; echo nan; return; }
    t1=$(date +%s.%N)
    times+=("$($py -c "print($t1 - $t0)")")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (runs + 1) / 2 ))p"
}

# prepare NAME N [extra sed]: the command file with its sizes filled in.
prepare() {
  local name=$1 n=$2
  shift 2
  sed -e "s/@N@/$n/g" "$@" "$here/$name.cmd" > "$work/$name.cmd"
}

row() { # label sestava_time peer_name peer_time
  $py -c "import sys; l,s,p,t=sys.argv[1:]; s=float(s); t=float(t); print(f'{l:<44} sestava {s:7.3f} s  {p:<8} {t:7.3f} s  ratio {s/t:6.2f}')" "$@"
}

echo "sestava: $bin  runs: $runs  scale: $scale"
lang() { # name label n
  local name=$1 label=$2 n=$3
  prepare "$name" "$n"
  local s t p
  s=$(median_time "$bin" --headless "$name")
  t=$(median_time tclsh "$here/$name.tcl" "$n")
  p=$(median_time $py "$here/$name.py" "$n")
  row "$label" "$s" tclsh "$t"
  row "" "$s" python3 "$p"
}
lang loop "loop: i = i + 1 with a comparison, n=$(size 1000000)" "$(size 1000000)"
lang append "appends of one character to a text, n=$(size 100000)" "$(size 100000)"
lang calls "procedure calls, two arguments, n=$(size 100000)" "$(size 100000)"
lang array "array filled and summed, n=$(size 100000)" "$(size 100000)"
lang write ".write lines, three substitutions, n=$(size 100000)" "$(size 100000)"
prepare startup 1
row "start-up, one printed line" "$(median_time "$bin" --headless startup)" tclsh "$(median_time tclsh "$here/startup.tcl")"
row "" "$(median_time "$bin" --headless startup)" python3 "$(median_time $py "$here/startup.py")"

# The store: the same records in a relation and in an SQLite table.
n=$(size 1000000)
lookups=$(( n < 10000 ? n : 10000 ))
step=$(( n / lookups ))
limit=$($py -c "print(int($n * 0.75 * 0.9))")
cp "$here/data.rvs" "$work/data.rvs"
prepare store_append "$n"
prepare store_scan "$n" -e "s/@LIMIT@/$limit/g"
prepare store_lookup "$n" -e "s/@LOOKUPS@/$lookups/g" -e "s/@STEP@/$step/g"
cat > "$work/append.sql" <<SQL
CREATE TABLE IF NOT EXISTS t(cislo INTEGER, jmeno TEXT, castka REAL);
DELETE FROM t;
BEGIN;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < $n)
INSERT INTO t SELECT i, 'jméno' || i, i * 0.75 FROM c;
COMMIT;
SQL
echo "SELECT count(*), sum(castka) FROM t WHERE castka > $limit;" > "$work/scan.sql"
{ echo "CREATE INDEX IF NOT EXISTS t_cislo ON t(cislo);"
  for ((j = 1; j <= lookups; j++)); do echo "SELECT jmeno FROM t WHERE cislo = $((j * step));"; done
} > "$work/lookup.sql"
# Each append run starts from an empty relation, as the SQL run empties its table.
fresh_append() { rm -f data.rda data.rdx data.rix; "$bin" --headless store_append; }
export -f fresh_append; export bin
row "append $n records (_write)" "$(median_time bash -c fresh_append)" sqlite3 "$(median_time sh -c "sqlite3 db.sqlite < append.sql")"
row "scan $n records with _find, sum a field" "$(median_time "$bin" --headless store_scan)" sqlite3 "$(median_time sh -c "sqlite3 db.sqlite < scan.sql")"
row "$lookups key lookups (_putkey + _search)" "$(median_time "$bin" --headless store_lookup)" sqlite3 "$(median_time sh -c "sqlite3 db.sqlite < lookup.sql")"
