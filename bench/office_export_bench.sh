#!/usr/bin/env bash
# Times `sestava --headless` converting a report file of 65,000 lines to RTF
# (.reportrtf) and exporting 10,000 records as an HTML table (opt ht), each
# in one run; the records are written by an earlier run that is not timed.
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
lines="${2:-65000}"
records="${3:-10000}"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" "$lines" "$records" <<'PY'
import sys
d, n, r = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(f"{d}/zprava.txt", "wb") as f:
    for i in range(n):
        if i and i % 65 == 0:
            f.write(b"\f")
        f.write(f"<00{8 if i % 2 else 0}>{i:06d} radek sestavy {{s}} \\ a cislem {i * 7 % 1000:4d}\r\n".encode())
with open(f"{d}/osoby.rvs", "w") as f:
    f.write("16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n")
with open(f"{d}/fill.cmd", "w") as f:
    f.write(f"_openw o osoby.rvs osoby\n_null o\no.jmeno := Jmeno <a&b>\ni = 0\n.do i < {r}\n"
            "i = i + 1\no.cislo = i\no.castka = i\n_write o 0\n.end_do\n_close o\n")
with open(f"{d}/rtf.cmd", "w") as f:
    f.write(".reportrtf zprava.txt zprava.rtf\n")
with open(f"{d}/html.cmd", "w") as f:
    f.write("%opt\n80\nosoby.rvs osoby!\nht,so.\nvystup.html\n\n!\n=\nOsoby\n\n%\n")
PY
(cd "$dir" && "$bin" --headless fill >/dev/null)
t0=$(date +%s.%N); (cd "$dir" && "$bin" --headless rtf >/dev/null); t1=$(date +%s.%N)
(cd "$dir" && "$bin" --headless html >/dev/null); t2=$(date +%s.%N)
rows=$(grep -c '^<TR>' "$dir/vystup.html" || true)
/usr/bin/python3 - "$t0" "$t1" "$t2" "$lines" "$records" "$rows" "$(stat -c %s "$dir/zprava.rtf")" <<'PY'
import sys
t0, t1, t2 = map(float, sys.argv[1:4])
n, r, rows, size = map(int, sys.argv[4:8])
print(f"RTF of {n} lines: {t1 - t0:.3f} s ({size} bytes); HTML of {r} records ({rows} rows): {t2 - t1:.3f} s")
PY
