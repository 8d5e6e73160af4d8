#!/usr/bin/env python3
"""Pull-down menus through the real binary headless, each run in a fresh
temporary directory with a timeout: a menu compiled from the lines after
`.pdmenc`, chosen with keys and chosen again from the position it remembers;
a compiled file protected against writing still gives the choice and stays
as it was, and compiling into it is error 45; damaged compiled files
(truncated, cyclic) are error 44 at once; a wrong definition line is its
error (in a file: 194 with the line number), and the lines of a wrong
inline definition never run as statements."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

RUN_TIMEOUT = 20
HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "console", "corpus", "pull_down_menu")

DEFINITION = """\
"Soubor",+
  "Nový",,SN
  "Otevřít",,OT
  "Konec",,KO
"Úpravy",+
  "Kopírovat",,KP
  "Vložit",,VL
"Nápověda",,NA
$
"""


def to_koi8(binary, text, path):
    utf8 = path + ".utf8"
    with open(utf8, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([binary, "--to-koi8", utf8, path], check=True, timeout=30)
    os.remove(utf8)


def run(binary, tmp, program, keys=""):
    # Quote substitution is off until a command file switches it on.
    to_koi8(binary, ".enable substitution\n" + program, os.path.join(tmp, "case.cmd"))
    with open(os.path.join(tmp, "keys"), "w", encoding="utf-8") as f:
        f.write(keys)
    cmd = [binary, "--headless", "--log-dir", os.path.join(tmp, "log"), "--system-dir", os.path.dirname(binary),
           "--keys", os.path.join(tmp, "keys"), "case"]
    env = dict(os.environ, HOME=tmp)
    try:
        p = subprocess.run(cmd, cwd=tmp, capture_output=True, timeout=RUN_TIMEOUT, env=env, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None
    return p.stdout.decode("utf-8", errors="replace")


def check(failures, name, got, want):
    if got is None:
        failures.append(f"{name}: the run did not end")
    elif got != want:
        failures.append(f"{name}:\n--- expected\n{want}--- got\n{got}---")


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-pdmen-") as tmp:
        # Compiled, chosen, and chosen again from the remembered position.
        prog = (".pdmenc * nabidka\n" + DEFINITION +
                ".pdmen nabidka v\n;v='v' exstat='$exstat'\n.pdmen nabidka v\n;znovu='v'\n"
                ".pdreset\n.pdmen nabidka v\n;od začátku='v'\n")
        out = run(binary, tmp, prog, "<DO><DO>\n\n\n<VP><DO>\n")
        check(failures, "compile and choose", out, "v=OT exstat=1\nznovu=OT\nod začátku=KP\n")
        xmn = os.path.join(tmp, "nabidka.xmn")
        if not os.path.exists(xmn):
            failures.append("the compiled file was not written")
        else:
            # Protected: the choice stands, the file stays, compiling into it is 45.
            before = open(xmn, "rb").read()
            os.chmod(xmn, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
            prog = (".pdmen nabidka v\n;chráněný='v'\n.onerr #\n.pdmenc * nabidka\n" + DEFINITION +
                    ";překlad='error' '$filerr'\n")
            out = run(binary, tmp, prog, "\n\n")
            check(failures, "protected file", out, "chráněný=KP\npřeklad=y 45\n")
            if open(xmn, "rb").read() != before:
                failures.append("the protected compiled file changed")
            os.chmod(xmn, stat.S_IRUSR | stat.S_IWUSR)
        # Damaged compiled files.
        for name in ("truncated", "cyclic", "follows_itself", "link_inside_record", "caption_not_ended"):
            shutil.copyfile(os.path.join(CORPUS, name), os.path.join(tmp, name + ".xmn"))
            out = run(binary, tmp, f".onerr #\n.pdmen {name} v\n;{name}: 'error' '$filerr'\n", "\n\n\n")
            check(failures, name, out, f"{name}: y 44\n")
        # Definition errors: inline by number, the rest of the definition skipped.
        bad = DEFINITION.replace('"Vložit",,VL', '"Vložit",,VL,ABCD\n  ;NEMÁ SE VYPSAT')
        out = run(binary, tmp, ".onerr #\n.pdmenc * chybna\n" + bad + ";inline: 'error' '$filerr'\n")
        check(failures, "inline error", out, "inline: y 191\n")
        with open(os.path.join(tmp, "soubor.mnu"), "w", encoding="utf-8") as f:
            f.write('"A",+\n      "B"\n')
        out = run(binary, tmp, ".onerr #\n.pdmenc soubor soubor\n;soubor: 'error' '$filerr'\n")
        check(failures, "file error", out, "soubor: y 194\n")
        # An inline definition without its end line builds nothing.
        out = run(binary, tmp, ".onerr #\n.pdmenc * bezkonce\n\"A\"\n;B\n")
        check(failures, "no end line", out, "")
        if os.path.exists(os.path.join(tmp, "bezkonce.xmn")):
            failures.append("a definition without its end line was compiled")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
