#!/usr/bin/env bash
# Times a loop of a million iterations (a numeric assignment and a comparison)
# run by `sestava --headless` against the same loop in tclsh (in a proc).
set -euo pipefail
# Absolute: the loop runs in a directory of its own.
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
n="${2:-1000000}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/loop.cmd" <<CMD
i = 0
a = 0
.do i < $n
a = i * 2
.if a = 7 ;never
.inc i
.end_do
.es
;i='i'
CMD
# Tcl at its best: the loop in a proc, where its variables are compiled
# to slots (at global level every access is a hash lookup).
cat > "$dir/loop.tcl" <<TCL
proc run {n} {
  set i 0
  set a 0
  while {\$i < \$n} {
    set a [expr {\$i * 2}]
    if {\$a == 7} { puts never }
    incr i
  }
  puts "i=\$i"
}
run $n
TCL
t0=$(date +%s.%N); (cd "$dir" && "$bin" --headless loop >/dev/null); t1=$(date +%s.%N)
tclsh "$dir/loop.tcl" >/dev/null; t2=$(date +%s.%N)
/usr/bin/python3 - "$t0" "$t1" "$t2" <<'PY'
import sys
t0, t1, t2 = map(float, sys.argv[1:])
s, t = t1 - t0, t2 - t1
print(f"sestava {s:.3f} s, tclsh {t:.3f} s, sestava/tclsh = {s / t:.2f}")
PY
