#!/usr/bin/env bash
# Times a 1,000-page listing (65 lines a page: 4 header lines and 61 text
# lines with Czech letters) written as PDF by `sestava --headless` (lst with
# pf) against ReportLab writing the same pages in one run (Liberation Mono
# embedded as a subset, compressed pages), and compares the file sizes.
# Targets: faster than ReportLab, at most 1.2 times its file.
set -euo pipefail
bin=$(realpath "${1:-$(dirname "$0")/../build/sestava}")
pages="${2:-1000}"
text_lines=61
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir/lines.utf8" "$((pages * text_lines))" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for i in range(int(sys.argv[2])):
        f.write(f"{i:06d} Žluťoučký kůň úpěl ďábelské ódy, řádek sestavy s číslem {i * 7 % 1000:4d}\r\n")
PY
"$bin" --to-koi8 "$dir/lines.utf8" "$dir/lines.txt"
printf '.enable substitution\n.fix_output vystup.pdf\n%%lst\nlines.txt\npf,fo:65:100.\n%%\n' > "$dir/list.utf8"
"$bin" --to-koi8 "$dir/list.utf8" "$dir/list.cmd"
cat > "$dir/reportlab_pages.py" <<'PY'
import sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

source, out, per_page = sys.argv[1], sys.argv[2], int(sys.argv[3])
pdfmetrics.registerFont(TTFont("Mono", "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"))
lines = open(source, encoding="utf-8").read().splitlines()
c = canvas.Canvas(out, pagesize=A4, pageCompression=1)
width, height = A4
for page, at in enumerate(range(0, len(lines), per_page), 1):
    header = [f"lines.txt               WB53   03.01.27 09:05:07      List {page:4d}", "",
              "Výpis souboru: lines.txt", ""]
    t = c.beginText(18, height - 30)
    t.setFont("Mono", 10, leading=12)
    for line in header + lines[at:at + per_page]:
        t.textLine(line)
    c.drawText(t)
    c.showPage()
c.save()
PY
t0=$(date +%s.%N)
(cd "$dir" && SESTAVA_CLOCK="2027-01-03 09:05:07" "$bin" --headless list >/dev/null)
t1=$(date +%s.%N)
/usr/bin/python3 "$dir/reportlab_pages.py" "$dir/lines.utf8" "$dir/reportlab.pdf" "$text_lines"
t2=$(date +%s.%N)
own_pages=$(pdfinfo "$dir/vystup.pdf" | sed -n 's/^Pages: *//p')
rl_pages=$(pdfinfo "$dir/reportlab.pdf" | sed -n 's/^Pages: *//p')
/usr/bin/python3 - "$t0" "$t1" "$t2" "$(stat -c %s "$dir/vystup.pdf")" "$(stat -c %s "$dir/reportlab.pdf")" \
    "$own_pages" "$rl_pages" <<'PY'
import sys
t0, t1, t2 = map(float, sys.argv[1:4])
own_size, rl_size, own_pages, rl_pages = map(int, sys.argv[4:8])
s, r = t1 - t0, t2 - t1
print(f"sestava: {own_pages} pages in {s:.3f} s, {own_size} bytes; "
      f"ReportLab: {rl_pages} pages in {r:.3f} s, {rl_size} bytes")
print(f"time sestava/ReportLab = {s / r:.2f} (target < 1), size = {own_size / rl_size:.2f} (target <= 1.2)")
PY
