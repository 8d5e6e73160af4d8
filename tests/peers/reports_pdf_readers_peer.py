#!/usr/bin/env python3
"""PDF reports made by the program itself, judged by readers this project did
not write. A listing (lst) and a tabular report (tbn) with the pf switch must
pass qpdf --check, give their exact Czech text to pdftotext and their page
count to pdfinfo; their first pages, rendered by pdftoppm, must match the
reference pictures beside this script (compare -metric AE, a few pixels of
antialiasing allowed) and are kept in the build tree for a person to look
at. Signed reports (an RSA and an EC certificate) must be valid for pdfsig
with the signing time of the injected clock in the real local zone: the same
wall-clock time in Prague, one hour less in UTC in winter, two in summer.
A page picture (hp) that is no picture fails with error 480 and leaves no
PDF behind.

UPDATE_PDF_PICTURES=1 rewrites the reference pictures from this run."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOOLS = ["qpdf", "pdftotext", "pdfinfo", "pdftoppm", "pdfsig", "compare", "openssl"]
HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCES = os.path.join(HERE, "pdf_pictures")
RESOLUTION = "40"
# Pixels allowed to differ (of about 130,000 on an A4 page at 40 dpi): the
# edges of glyphs that another build of the renderer antialiases otherwise.
ALLOWED_PIXELS = 400

LISTING_LINES = [f"Řádek {n:02d}: Žluťoučký kůň úpěl ďábelské ódy (čřůŘ) \\ {{x}}" for n in range(1, 41)]
LISTING_PAGES = 3  # 40 lines on pages of 20 less the heading

RELATION = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
# pdftotext -layout lines of the tabular report, blanks at the ends dropped.
TABULAR_TEXT = ["osoby.rda                 WB53   15.01.25 10:20:30   List   1", "Přehled osob   15.01.2025",
                "== Přehled osob ==", "Jméno: Čáp", "Číslo:         1", "1.50", "součet      1.50",
                "součet jména       1.50", "Jméno: Ďas", "Číslo:         2", "4.00", "součet      4.00",
                "součet jména       4.00", "celkem     5.50"]

REPORTS = """.enable substitution
_openw o osoby.rvs osoby
_null o
o.cislo = 1
o.jmeno := Čáp
o.castka = 1.5
_write o 0
o.cislo = 2
o.jmeno := Ďas
o.castka = 4
_write o 0
_close o
.fix_output vypis.pdf
%lst
text.txt
pf,fo:20:80.
%
.fix_output prehled.pdf
%tbn
osoby.rvs osoby
pf.
Přehled osob
0
60
1
2
1
castka.
jmeno,cislo.
"== Přehled osob =="
"Jméno: " jmeno
"  Číslo: " cislo
"    " castka
"  součet" castka
"součet jména" castka
"celkem" castka
%
;hotovo
"""

SIGNED = """.enable substitution
.sign_pdf "RSA Signer"
.fix_output rsa.pdf
%lst
kratky.txt
pf.
%
.sign_pdf "EC Signer"
.fix_output ec.pdf
%lst
kratky.txt
pf.
%
.sign_pdf
;podepsano
"""

PICTURE = """.enable substitution
.fix_output obraz.pdf
%lst
kratky.txt
pf,hp.
neni_obrazek.jpg
%
;nedojde
"""

# (clock, hours ahead of UTC in Prague)
SIGNING_CLOCKS = [("2025-01-15 10:20:30", 1), ("2025-07-15 10:20:30", 2)]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


class Checks:
    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, timeout=120, **kw)


def write_koi8(binary, d, name, text):
    with open(os.path.join(d, name + ".utf8"), "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([binary, "--to-koi8", os.path.join(d, name + ".utf8"), os.path.join(d, name)], check=True)


def program(binary, d, name, env):
    p = run([binary, "--headless", name], cwd=d, env=dict(os.environ, HOME=d, XDG_DATA_HOME=os.path.join(d, "data"),
                                                        SESTAVA_CERT_DIR=os.path.join(d, "MY"), **env))
    return p.returncode, p.stdout.decode("utf-8", "replace") + p.stderr.decode("utf-8", "replace")


def text_lines(path):
    out = run(["pdftotext", "-layout", "-enc", "UTF-8", path, "-"]).stdout.decode("utf-8")
    return [line.strip() for line in out.splitlines() if line.strip()]


def pages(path):
    m = re.search(r"^Pages:\s+(\d+)", run(["pdfinfo", path]).stdout.decode(), re.M)
    return int(m.group(1)) if m else None


def sound(ch, path):
    q = run(["qpdf", "--check", path])
    out = q.stdout.decode() + q.stderr.decode()
    ch.check(q.returncode == 0 and "WARNING" not in out, f"qpdf --check {os.path.basename(path)}: {out}")


def picture_matches(ch, path, kind, artifacts):
    base = os.path.join(artifacts, kind)
    run(["pdftoppm", "-r", RESOLUTION, "-gray", "-png", "-f", "1", "-l", "1", "-singlefile", path, base])
    made = base + ".png"
    if not ch.check(os.path.exists(made), f"pdftoppm made no picture of {kind}"):
        return
    reference = os.path.join(REFERENCES, kind + ".png")
    if os.environ.get("UPDATE_PDF_PICTURES"):
        shutil.copyfile(made, reference)
    c = run(["compare", "-metric", "AE", "-fuzz", "10%", made, reference, base + "-difference.png"])
    text = c.stderr.decode().strip()
    try:
        differing = float(text.split()[0])
    except (ValueError, IndexError):
        differing = None
    ch.check(differing is not None and differing <= ALLOWED_PIXELS,
             f"{kind}: the page differs from {reference} in {text} pixels (see {base}-difference.png)")


def make_signers(d):
    store = os.path.join(d, "MY")
    os.makedirs(store)
    for subject, key in (("RSA Signer", ["-newkey", "rsa:2048"]),
                         ("EC Signer", ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"])):
        k, c = os.path.join(d, "k.pem"), os.path.join(d, "c.pem")
        p = run(["openssl", "req", "-x509", *key, "-nodes", "-sha256", "-days", "30", "-subj", "/CN=" + subject,
                 "-keyout", k, "-out", c])
        if p.returncode != 0:
            raise RuntimeError(p.stderr.decode())
        with open(os.path.join(store, subject.split()[0] + ".pem"), "wb") as f:
            f.write(open(c, "rb").read() + open(k, "rb").read())


def signing_time(path, zone):
    out = run(["pdfsig", path], env=dict(os.environ, TZ=zone)).stdout.decode()
    m = re.search(r"Signing Time: (.*)", out)
    return ("Signature is Valid." in out), (m.group(1).strip() if m else None), out


def shown(clock, hours_back):
    y, mo, d = (int(x) for x in clock[:10].split("-"))
    h, mi, s = (int(x) for x in clock[11:].split(":"))
    return f"{MONTHS[mo - 1]} {d:02d} {y} {h - hours_back:02d}:{mi:02d}:{s:02d}"


def main(binary):
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("missing:", ", ".join(missing))
        sys.exit(77)
    artifacts = os.path.join(os.path.dirname(os.path.abspath(binary)), "test-artifacts", "pdf")
    os.makedirs(artifacts, exist_ok=True)
    ch = Checks()
    with tempfile.TemporaryDirectory(prefix="sestava-pdf-") as d:
        with open(os.path.join(d, "osoby.rvs"), "w") as f:
            f.write(RELATION)
        # The date of the tabular report's heading.
        with open(os.path.join(d, "datum.dat"), "w") as f:
            f.write("15.01.2025\n")
        write_koi8(binary, d, "text.txt", "\r\n".join(LISTING_LINES) + "\r\n")
        write_koi8(binary, d, "kratky.txt", "Podepsaný řádek Žluťoučký kůň\r\n")
        write_koi8(binary, d, "reports.cmd", REPORTS)
        code, out = program(binary, d, "reports", {"SESTAVA_CLOCK": "2025-01-15 10:20:30", "TZ": "Europe/Prague"})
        ch.check(code == 0 and "hotovo" in out, "the reports run: " + out)
        listing, tabular = os.path.join(d, "vypis.pdf"), os.path.join(d, "prehled.pdf")
        if ch.check(os.path.exists(listing) and os.path.exists(tabular), "no PDF written: " + out):
            for path in (listing, tabular):
                sound(ch, path)
            lines = text_lines(listing)
            found = [line for line in lines if line.startswith("Řádek")]
            ch.check(found == LISTING_LINES, f"the listing's text is {found}")
            ch.check(pages(listing) == LISTING_PAGES, f"the listing has {pages(listing)} pages")
            lines = text_lines(tabular)
            ch.check(lines == TABULAR_TEXT, f"the tabular report's text is {lines}")
            ch.check(pages(tabular) == 1, f"the tabular report has {pages(tabular)} pages")
            picture_matches(ch, listing, "listing", artifacts)
            picture_matches(ch, tabular, "tabular", artifacts)

        make_signers(d)
        write_koi8(binary, d, "signed.cmd", SIGNED)
        for clock, ahead in SIGNING_CLOCKS:
            code, out = program(binary, d, "signed", {"SESTAVA_CLOCK": clock, "TZ": "Europe/Prague"})
            ch.check(code == 0 and "podepsano" in out, "the signing run: " + out)
            for name in ("rsa.pdf", "ec.pdf"):
                path = os.path.join(d, name)
                if not ch.check(os.path.exists(path), f"{name} was not written at {clock}"):
                    continue
                sound(ch, path)
                valid, local, text = signing_time(path, "Europe/Prague")
                ch.check(valid, f"{name} at {clock}: {text}")
                ch.check(local == shown(clock, 0), f"{name} at {clock}: signed at {local} in Prague")
                _, utc, _ = signing_time(path, "UTC")
                ch.check(utc == shown(clock, ahead), f"{name} at {clock}: signed at {utc} in UTC")
                if clock == SIGNING_CLOCKS[0][0]:
                    picture_matches(ch, path, "signed", artifacts) if name == "rsa.pdf" else None
                os.remove(path)

        write_koi8(binary, d, "obraz.cmd", PICTURE)
        with open(os.path.join(d, "neni_obrazek.jpg"), "w") as f:
            f.write("toto není obrázek\n")
        code, out = program(binary, d, "obraz", {})
        ch.check("Obrázek nelze vložit do PDF neni_obrazek.jpg" in out and "nedojde" not in out,
                 "a page picture that is no picture: " + out)
        ch.check(not os.path.exists(os.path.join(d, "obraz.pdf")), "a PDF is left after error 480")
    for f in ch.failures:
        print("FAIL:", f)
    if ch.failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
