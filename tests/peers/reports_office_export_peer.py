#!/usr/bin/env python3
"""Reports and relations for office programs, judged by tools this project
did not write: the program writes RTF documents (.reportrtf, portrait and
landscape, and .putcliprtf) and exports a relation with audit fields as
HTML and XML (opt ht, opt xm:2). xmllint must accept every markup file;
LibreOffice converts each RTF to text, which must hold the report's text
with its braces and backslashes, and the landscape report to a PDF whose
page is wider than high."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOOLS = ["xmllint", "soffice", "pdfinfo"]
TEXT_LINES = ["Tučný řádek {se závorkami} a \\zpětné\\ lomítko", "Druhý řádek <&>"]

SCRIPT = """_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp <&"'> \\{x}
o.castka = 1.5
_write o 0
o.cislo = 2
o.jmeno :=
o.castka = 3
_write o 0
_close o
.reportrtf zprava.txt zprava.rtf
.reportrtf zprava.txt siroka.rtf,1
.putcliprtf text.txt schranka.rtf
%opt
80
osoby.rvs osoby!
ht,so.
vystup.html

!
=
Osoby

%
%opt
80
osoby.rvs osoby!
xm:2,so.
vystup.xml

!
=
Osoby

%
;konec
"""


def fail(text):
    print(text)
    sys.exit(1)


def main(binary):
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("missing:", ", ".join(missing))
        sys.exit(77)
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "osoby.rvs"), "w") as f:
            f.write("30 6 +\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n")
        # A report file of the sp switch: tags, CR LF lines, a form feed.
        report = "<008>" + TEXT_LINES[0] + "\r\n<128>" + TEXT_LINES[1] + "\r\n\f<002>Strana 2\r\n"
        with open(os.path.join(d, "zprava.utf8"), "w", encoding="utf-8") as f:
            f.write(report)
        with open(os.path.join(d, "text.utf8"), "w", encoding="utf-8") as f:
            f.write("\r\n".join(TEXT_LINES) + "\r\n")
        with open(os.path.join(d, "gen.txt"), "w", encoding="utf-8") as f:
            f.write(SCRIPT)
        for name in ("zprava", "text"):
            subprocess.run([binary, "--to-koi8", os.path.join(d, name + ".utf8"), os.path.join(d, name + ".txt")],
                           check=True)
        subprocess.run([binary, "--to-koi8", os.path.join(d, "gen.txt"), os.path.join(d, "gen.cmd")], check=True)
        p = subprocess.run([binary, "--headless", "gen"], cwd=d, capture_output=True, timeout=120,
                           env=dict(os.environ, HOME=d))
        if p.returncode != 0:
            fail("the program failed: " + p.stdout.decode("utf-8", "replace") + p.stderr.decode("utf-8", "replace"))
        for name, args in (("vystup.xml", []), ("vystup.html", ["--html"])):
            r = subprocess.run(["xmllint", "--noout", *args, os.path.join(d, name)], capture_output=True)
            if r.returncode != 0 or r.stderr:
                fail(f"xmllint rejects {name}: {r.stderr.decode()}")
        xml = open(os.path.join(d, "vystup.xml"), encoding="cp1250").read()
        for part in ("<_x0023_cv", "<_x0023_au", "Čáp &lt;&amp;&quot;&apos;&gt; \\{x}"):
            if part not in xml:
                fail(f"{part} missing in the XML:\n{xml}")
        html = open(os.path.join(d, "vystup.html"), encoding="cp1250").read()
        if "<TD ALIGN=LEFT>&nbsp;</TD>" not in html or "Čáp &lt;&amp;" not in html:
            fail("HTML cells wrong:\n" + html)
        profile = "file://" + os.path.join(d, "lo-profile")
        soffice = ["soffice", f"-env:UserInstallation={profile}", "--headless", "--norestore"]
        rtfs = [os.path.join(d, n) for n in ("zprava.rtf", "siroka.rtf", "schranka.rtf")]
        r = subprocess.run([*soffice, "--convert-to", "txt:Text (encoded):UTF8", "--outdir", os.path.join(d, "txt"),
                            *rtfs], capture_output=True, timeout=180)
        for rtf in rtfs:
            out = os.path.join(d, "txt", os.path.basename(rtf)[:-4] + ".txt")
            if not os.path.exists(out):
                fail(f"LibreOffice did not convert {rtf}: {r.stderr.decode()}")
            text = open(out, encoding="utf-8-sig").read()
            flat = re.sub(r"\s+", " ", text.replace("\u00a0", " "))
            for line in TEXT_LINES:
                if re.sub(r"\s+", " ", line) not in flat:
                    fail(f"{os.path.basename(rtf)}: {line!r} not in {text!r}")
        r = subprocess.run([*soffice, "--convert-to", "pdf", "--outdir", os.path.join(d, "pdf"), rtfs[1], rtfs[0]],
                           capture_output=True, timeout=180)
        sizes = {}
        for n in ("siroka", "zprava"):
            info = subprocess.run(["pdfinfo", os.path.join(d, "pdf", n + ".pdf")], capture_output=True, text=True)
            m = re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info.stdout)
            if not m:
                fail(f"no page size for {n}: {info.stdout}{info.stderr}")
            sizes[n] = (float(m.group(1)), float(m.group(2)))
        if not sizes["siroka"][0] > sizes["siroka"][1]:
            fail(f"the landscape report has a page of {sizes['siroka']}")
        if not sizes["zprava"][0] < sizes["zprava"][1]:
            fail(f"the portrait report has a page of {sizes['zprava']}")
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
