#!/usr/bin/env python3
"""Answers an operation refuses or only checks, through the real binary
headless: each row builds the same small relation, runs one operation line
and names the text its output must hold and the files that must not exist
afterwards (or must keep their bytes). A refused operation creates nothing
and leaves its inputs as they were."""
import os
import shutil
import subprocess
import sys
import tempfile

STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
DEFINITION = "8#\njmeno 2 1 0 12 58 12 13\n$\n"
CALCULATOR = "4 6\na 4 1 0 2 32 8 13\nb 4 3 200 2 32 9 13\n$\n"
FILL = """_openw o osoby.rvs osoby
i = 0
.do i < 5
.inc i
_null o
o.cislo = (6 - i) * 10
o.jmeno := Čáp
o.castka = i * 1.5
_write o 0
.end_do
_close o
"""

# (name, operation lines, texts the output holds, files that must not exist, extra options)
CASES = [
    ("cmt needs di", "cmt ti.|cizi.dat|cizi|osoby.rvs osoby|castka > 3|\n", ["Chyba číslo  78 di"], ["cizi.dat"], []),
    ("cmt di names no record end", "cmt di:3.|cizi.dat|cizi|osoby.rvs osoby|castka > 3|\n", ["Chybný režim di:3:0"],
     ["cizi.dat"], []),
    ("cmt di names no code page", "cmt di:1:9.|cizi.dat|cizi|osoby.rvs osoby|castka > 3|\n", ["Chybný režim di:1:9"],
     ["cizi.dat"], []),
    ("zuz cs is the server", "zuz cs.|osoby.rvs osoby|osoby.rvs x|castka > 3|\n",
     ["Funkce zde není k dispozici: cs: server"], ["x.rda"], []),
    ("zuz et is the form marking", "zuz et.|osoby.rvs osoby|osoby.rvs x|castka > 3|\n",
     ["Funkce zde není k dispozici: et: data entry form marking"], ["x.rda"], []),
    ("zuz df is a dBASE table", "zuz df:1.|osoby.rvs osoby|osoby.rvs x|castka > 3|\n",
     ["Funkce zde není k dispozici: df: dBASE table"], ["x.rda"], []),
    ("sum cs is the server", "sum cs.|osoby.rvs osoby|osoby.rvs s|jmeno.|castka.|!|!\n",
     ["Funkce zde není k dispozici: cs: server"], ["s.rda"], []),
    ("sum ? only checks", "sum osoby.rvs? osoby|osoby.rvs s|jmeno.|castka.|!|!\n;konec\n", ["konec"], ["s.rda"], []),
    ("ind ? only checks", "ind osoby.rvs? osoby|idx|cislo.|\n;konec\n", ["konec"], ["idx.rda"], []),
    ("cmt ? only checks", "cmt di:1.|cizi.dat|cizi|osoby.rvs? osoby|castka > 3|\n;konec\n", ["konec"],
     ["cizi.dat"], []),
    ("ind onto its relation", "ind osoby.rvs osoby|osoby|cislo.|\n", ["Výstup operace je jejím vstupem: osoby.rda"],
     [], []),
    ("ind with a second relation", "ind osoby.rvs osoby|idx+|osoby.rvs osoby|cislo.|\n",
     ["Funkce zde není k dispozici: ind idx+: second relation"], ["idx.rda", "idx+.rda"], []),
    ("tri key error from a file is not asked again", "%tri\nosoby.rvs osoby\nnic.\n;ne-odpoved\n%\n",
     ["Chyba číslo  69 nic"], [], []),
    ("kal block too big from a file", "%kal\na = 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29 + 30 + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 39 + 40 + 41 + 42 + 43 + 44 + 45 + 46 + 47 + 48 + 49 + 50 + 51 + 52 + 53 + 54 + 55 + 56 + 57 + 58 + 59 + 60 + 61 + 62 + 63 + 64 + 65 + 66 + 67 + 68 + 69 + 70 + 71 + 72 + 73 + 74 + 75 + 76 + 77 + 78 + 79 + 80 + 81 + 82 + 83 + 84 + 85 + 86 + 87 + 88 + 89 + 90 + 91 + 92 + 93 + 94 + 95 + 96 + 97 + 98 + 99 + 100 + 101 + 102 + 103 + 104 + 105 + 106 + 107 + 108 + 109 + 110 + 111 + 112 + 113 + 114 + 115 + 116 + 117 + 118 + 119 + 120 + 121 + 122 + 123 + 124 + 125 + 126 + 127 + 128 + 129 + 130 + 131 + 132 + 133 + 134 + 135 + 136 + 137 + 138 + 139 + 140 + 141 + 142 + 143 + 144 + 145 + 146 + 147 + 148 + 149 + 150 + 151 + 152 + 153 + 154 + 155 + 156 + 157 + 158 + 159 + 160\nb = 1\n%\n",
     ["Příliš složitá úloha"], [], ["--work-area", "1024"]),
]


def to_koi8(binary, text, path):
    utf8 = path + ".utf8"
    with open(utf8, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([binary, "--to-koi8", utf8, path], check=True, timeout=30)
    os.remove(utf8)


def run_case(binary, case):
    name, lines, texts, absent, options = case
    tmp = tempfile.mkdtemp(prefix="sestava-op-")
    try:
        for n, t in (("osoby.rvs", STRUCTURE), ("cizi.rdf", DEFINITION), ("kalk.rvs", CALCULATOR)):
            with open(os.path.join(tmp, n), "w") as f:
                f.write(t)
        to_koi8(binary, FILL, os.path.join(tmp, "fill.cmd"))
        subprocess.run([binary, "--headless", "fill"], cwd=tmp, capture_output=True, timeout=30,
                       stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp), check=True)
        before = open(os.path.join(tmp, "osoby.rda"), "rb").read()
        to_koi8(binary, lines, os.path.join(tmp, "case.cmd"))
        p = subprocess.run([binary, "--headless", *options, "case"], cwd=tmp, capture_output=True, timeout=30,
                           stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp))
        out = (p.stdout + p.stderr).decode("utf-8", "replace")
        problems = [f"output lacks {t!r}" for t in texts if t not in out]
        problems += [f"{f} exists" for f in absent if os.path.exists(os.path.join(tmp, f))]
        if open(os.path.join(tmp, "osoby.rda"), "rb").read() != before:
            problems.append("the input relation changed")
        left = [n for n in os.listdir(tmp) if n.startswith(("###", "##!")) or ".cmt" in n or n.endswith(".tmp")]
        if left:
            problems.append(f"temporary files left: {left}")
        if problems:
            print(f"FAIL {name}: " + "; ".join(problems) + "\n" + out)
            return False
        return True
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    results = [run_case(binary, c) for c in CASES]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
