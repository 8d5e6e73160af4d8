#!/usr/bin/env python3
"""An operation whose output is its own input, through the real binary
headless: the result is copied back into the same file (same inode, so a
hard link to the relation sees it), and a run that fails half-way leaves
the relation byte for byte as it was. No temporary file stays behind. The
copy waits while another process holds the relation's header lock, and a
record another process appends while the operation runs is not lost: it
waits for the header lock and lands after the copy back."""
import fcntl
import os
import time
import shutil
import subprocess
import sys
import tempfile

STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
DEFINITION = "8#\njmeno 2 1 0 12 58 12 13\n$\n"
FILL = """_openw o osoby.rvs osoby
i = 0
.do i < 5
.inc i
_null o
o.cislo = i * 10
o.jmeno := Čáp
o.castka = i * 1.5
_write o 0
.end_do
_close o
"""

# (name, operation line, whether the relation must change, text the output holds)
CASES = [
    ("zuz narrows its own input", "zuz osoby.rvs osoby|osoby.rvs osoby|castka > 3|\n", True, "má       3 řádků"),
    ("sum sums into its own input", "sum osoby.rvs osoby|osoby.rvs osoby|jmeno.|castka.|!|!\n", True,
     "má       1 řádků"),
    ("cmt writes its foreign records over its own input", "cmt di:1.|osoby.rda|cizi|osoby.rvs osoby|castka > 3|\n",
     True, "má       3 řádků"),
    ("zmt writes its lines over its own input", "zmt ds.|osoby.rda|osoby.rvs osoby| | |cislo\n", True,
     "ds.|osoby.rda"),
    ("an overflow half-way leaves it as it was",
     "zuz osoby.rvs osoby|osoby.rvs osoby|castka > 3|castka = castka * 100000000\n", False, "Chyba číslo  94"),
]


def to_koi8(binary, text, path):
    utf8 = path + ".utf8"
    with open(utf8, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([binary, "--to-koi8", utf8, path], check=True, timeout=30)
    os.remove(utf8)


def run(binary, tmp, name):
    return subprocess.run([binary, "--headless", name], cwd=tmp, capture_output=True, timeout=30,
                          stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp))


def run_case(binary, case):
    name, line, changes, text = case
    tmp = tempfile.mkdtemp(prefix="sestava-onto-")
    try:
        for n, t in (("osoby.rvs", STRUCTURE), ("cizi.rdf", DEFINITION)):
            with open(os.path.join(tmp, n), "w") as f:
                f.write(t)
        to_koi8(binary, FILL, os.path.join(tmp, "fill.cmd"))
        run(binary, tmp, "fill").check_returncode()
        data = os.path.join(tmp, "osoby.rda")
        link = os.path.join(tmp, "odkaz.rda")
        os.link(data, link)
        inode = os.stat(data).st_ino
        before = open(data, "rb").read()
        to_koi8(binary, line, os.path.join(tmp, "case.cmd"))
        p = run(binary, tmp, "case")
        out = (p.stdout + p.stderr).decode("utf-8", "replace")
        problems = []
        if text not in out:
            problems.append(f"output lacks {text!r}")
        if os.stat(data).st_ino != inode:
            problems.append("the relation is a new file")
        after = open(data, "rb").read()
        if open(link, "rb").read() != after:
            problems.append("the hard link does not see the result")
        if (after != before) != changes:
            problems.append("the relation changed" if not changes else "the relation did not change")
        left = sorted(set(n for n in os.listdir(tmp) if not n.startswith(".")) -
                      {"osoby.rvs", "cizi.rdf", "osoby.rda", "odkaz.rda", "fill.cmd", "case.cmd"})
        if left:
            problems.append(f"files left: {left}")
        if problems:
            print(f"FAIL {name}: " + "; ".join(problems) + "\n" + out)
            return False
        return True
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def copy_waits_for_header_lock(binary):
    tmp = tempfile.mkdtemp(prefix="sestava-onto-")
    try:
        with open(os.path.join(tmp, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        to_koi8(binary, FILL, os.path.join(tmp, "fill.cmd"))
        run(binary, tmp, "fill").check_returncode()
        data = os.path.join(tmp, "osoby.rda")
        before = open(data, "rb").read()
        to_koi8(binary, "zuz osoby.rvs osoby|osoby.rvs osoby|castka > 3|\n", os.path.join(tmp, "case.cmd"))
        problems = []
        with open(data, "r+b") as held:
            # The byte every writer of the header locks (another station's lock).
            fcntl.lockf(held, fcntl.LOCK_EX, 1, 102)
            p = subprocess.Popen([binary, "--headless", "case"], cwd=tmp, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp))
            time.sleep(0.5)
            if p.poll() is not None:
                problems.append("the run ended while the header was locked")
            if open(data, "rb").read() != before:
                problems.append("the relation changed while its header was locked")
            fcntl.lockf(held, fcntl.LOCK_UN, 1, 102)
        out = p.communicate(timeout=30)[0].decode("utf-8", "replace")
        if "má       3 řádků" not in out or open(data, "rb").read() == before:
            problems.append("the result was not copied back after the lock was released")
        if problems:
            print("FAIL copy back under the header lock: " + "; ".join(problems) + "\n" + out)
            return False
        return True
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


BIG_FILL = FILL.replace("i < 5", "i < 200000")
LATE_APPEND = """_openrw o osoby.rvs osoby
_null o
o.cislo = 7
o.jmeno := Pozdni
_write o 0
_close o
"""


def append_during_the_run_is_kept(binary):
    tmp = tempfile.mkdtemp(prefix="sestava-onto-")
    try:
        with open(os.path.join(tmp, "osoby.rvs"), "w") as f:
            f.write(STRUCTURE)
        to_koi8(binary, BIG_FILL, os.path.join(tmp, "fill.cmd"))
        run(binary, tmp, "fill").check_returncode()
        to_koi8(binary, "zuz osoby.rvs osoby|osoby.rvs osoby|castka > 3|\n", os.path.join(tmp, "case.cmd"))
        to_koi8(binary, LATE_APPEND, os.path.join(tmp, "late.cmd"))
        p = subprocess.Popen([binary, "--headless", "case"], cwd=tmp, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp))
        # The other station appends once the operation writes its output.
        deadline = time.time() + 30
        while not any(".#o" in n for n in os.listdir(tmp)) and p.poll() is None and time.time() < deadline:
            time.sleep(0.001)
        overlapped = p.poll() is None
        late = run(binary, tmp, "late")
        out = p.communicate(timeout=60)[0].decode("utf-8", "replace")
        problems = []
        if late.returncode != 0:
            problems.append("the late append failed: " + (late.stdout + late.stderr).decode("utf-8", "replace"))
        if b"Pozdni" not in open(os.path.join(tmp, "osoby.rda"), "rb").read():
            problems.append("the record appended during the run is lost")
        if not overlapped:
            print("note: the operation ended before the other station appended")
        if problems:
            print("FAIL append during the run: " + "; ".join(problems) + "\n" + out)
            return False
        return True
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    results = [run_case(binary, c) for c in CASES]
    results.append(copy_waits_for_header_lock(binary))
    results.append(append_during_the_run_is_kept(binary))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
