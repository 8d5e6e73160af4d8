#!/usr/bin/python3
"""Writes the font data of the PDF writer: for each of the five families in
two styles the metrics and WinAnsi widths of the face (the fonts that a PDF
names but does not embed), and a subset of the face holding the Czech and
Slovak letters that WinAnsi lacks, with a cmap that maps the codes the writer
uses (33 + index) to those letters. Usage: pdf_fontgen.py OUTPUT.cpp DIR..."""
import io
import os
import sys
import zlib

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

# Family letter, style letter, file name, the name written as /BaseFont.
FACES = [
    ("C", "N", "LiberationMono-Regular.ttf", "LiberationMono"),
    ("C", "B", "LiberationMono-Bold.ttf", "LiberationMono-Bold"),
    ("A", "N", "LiberationSans-Regular.ttf", "LiberationSans"),
    ("A", "B", "LiberationSans-Bold.ttf", "LiberationSans-Bold"),
    ("T", "N", "LiberationSerif-Regular.ttf", "LiberationSerif"),
    ("T", "B", "LiberationSerif-Bold.ttf", "LiberationSerif-Bold"),
    ("V", "N", "DejaVuSans.ttf", "DejaVuSans"),
    ("V", "B", "DejaVuSans-Bold.ttf", "DejaVuSans-Bold"),
    ("H", "N", "LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow"),
    ("H", "B", "LiberationSansNarrow-Bold.ttf", "LiberationSansNarrow-Bold"),
]
# The letters of the subset in index order (the writer's character table
# uses the same order): small, then capital.
SUBSET_LETTERS = "čďěľĺňřŕťůČĎĚĽĹŇŘŔŤŮ"
FIRST_SUBSET_CODE = 33


def find(name, dirs):
    for d in dirs:
        for root, _, files in os.walk(d):
            if name in files:
                return os.path.join(root, name)
    sys.exit("pdf_fontgen: font %s not found" % name)


def scaled(font, value):
    return int(round(value * 1000 / font["head"].unitsPerEm))


def winansi_widths(font):
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    widths = []
    for code in range(32, 256):
        try:
            ch = bytes([code]).decode("cp1252")
        except UnicodeDecodeError:
            ch = " "
        glyph = cmap.get(ord(ch)) or cmap.get(32)
        widths.append(scaled(font, hmtx[glyph][0]))
    return widths


def subset_font(path):
    options = subset.Options()
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = []
    options.layout_features = []
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "kern", "FFTM", "DSIG", "OS/2", "gasp"]
    font = TTFont(path)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=[ord(c) for c in SUBSET_LETTERS])
    sub.subset(font)
    best = font.getBestCmap()
    mapping = {FIRST_SUBSET_CODE + i: best[ord(c)] for i, c in enumerate(SUBSET_LETTERS)}
    mac = CmapSubtable.newSubtable(0)
    mac.platformID, mac.platEncID, mac.language = 1, 0, 0
    mac.cmap = dict(mapping)
    win = CmapSubtable.newSubtable(4)
    win.platformID, win.platEncID, win.language = 3, 0, 0
    win.cmap = {0xF000 + code: g for code, g in mapping.items()}
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [mac, win]
    font["cmap"] = cmap
    if "post" in font:
        font["post"].formatType = 3.0
    out = io.BytesIO()
    font.save(out)
    data = out.getvalue()
    hmtx = font["hmtx"]
    widths = [scaled(font, hmtx[mapping[FIRST_SUBSET_CODE + i]][0]) for i in range(len(SUBSET_LETTERS))]
    return data, widths


def c_bytes(data):
    lines = []
    for i in range(0, len(data), 24):
        lines.append("    " + ",".join(str(b) for b in data[i:i + 24]) + ",")
    return "\n".join(lines)


def main():
    output, dirs = sys.argv[1], sys.argv[2:]
    parts = ['#include "reports/pdf_font_data.h"', "", "namespace sestava::reports {", "", "namespace {"]
    entries = []
    for n, (family, style, file_name, base_name) in enumerate(FACES):
        path = find(file_name, dirs)
        font = TTFont(path)
        head, hhea, post = font["head"], font["hhea"], font["post"]
        os2 = font["OS/2"] if "OS/2" in font else None
        cap = getattr(os2, "sCapHeight", 0) if os2 else 0
        if not cap:
            cap = hhea.ascent
        weight = os2.usWeightClass if os2 else 400
        stem = 80 + (weight - 400) // 4 if weight > 400 else 80
        widths = winansi_widths(font)
        program, subset_widths = subset_font(path)
        packed = zlib.compress(program, 9)
        parts.append("constexpr unsigned char program_%d[] = {\n%s\n};" % (n, c_bytes(packed)))
        fixed = 1 if post.isFixedPitch else 0
        entries.append(
            '  {\'%s\', \'%s\', "%s", %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d,\n   {%s},\n   {%s},\n   '
            'program_%d, sizeof program_%d, %d}' % (
                family, style, base_name, fixed, scaled(font, hhea.ascent), scaled(font, hhea.descent),
                scaled(font, cap), int(post.italicAngle), stem, scaled(font, head.xMin), scaled(font, head.yMin),
                scaled(font, head.xMax), scaled(font, head.yMax), widths[0],
                ",".join(map(str, widths)), ",".join(map(str, subset_widths)), n, n, len(program)))
    parts.append("")
    parts.append("}  // namespace")
    parts.append("")
    parts.append("const std::array<PdfFace, pdf_face_count> pdf_faces = {{")
    parts.append(",\n".join(entries))
    parts.append("}};")
    parts.append("")
    parts.append("}  // namespace sestava::reports")
    with open(output + ".tmp", "w") as f:
        f.write("\n".join(parts) + "\n")
    os.replace(output + ".tmp", output)


main()
