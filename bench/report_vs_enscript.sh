#!/usr/bin/env bash
# Times 65,000 plain lines listed into a print file by `sestava --headless`
# (lst, paged at 65 lines with page header lines) against enscript writing
# the same lines to PostScript, each in one run.
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
n="${2:-65000}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir/lines.txt" "$n" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    for i in range(int(sys.argv[2])):
        f.write(f"{i:06d} radek sestavy s nekolika slovy a cislem {i * 7 % 1000:4d}\n")
PY
printf '.fix_output vystup.lis\n%%lst\nlines.txt\nso.\n%%\n' > "$dir/list.cmd"
t0=$(date +%s.%N); (cd "$dir" && SESTAVA_CLOCK="2027-01-03 09:05:07" "$bin" --headless list >/dev/null); t1=$(date +%s.%N)
enscript -q -p "$dir/lines.ps" "$dir/lines.txt"; t2=$(date +%s.%N)
lines=$(wc -l < "$dir/vystup.lis")
/usr/bin/python3 - "$t0" "$t1" "$t2" "$n" "$lines" <<'PY'
import sys
t0, t1, t2 = map(float, sys.argv[1:4])
n, written = int(sys.argv[4]), int(sys.argv[5])
s, e = t1 - t0, t2 - t1
print(f"{n} lines ({written} written with page headers): sestava {s:.3f} s ({n / s / 1e6:.2f} M lines/s), "
      f"enscript {e:.3f} s ({n / e / 1e6:.2f} M lines/s), sestava/enscript = {s / e:.2f}")
PY
