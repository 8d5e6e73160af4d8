#!/usr/bin/env python3
"""A scrolling list over a million records against less on a file of the
same lines, as users meet them: whole-process times, in one run.

    bench/list_vs_less.py [build/sestava] [records]

The program runs headless on a command file that opens a relation of
`records` records (default 10^6) and shows it as a list (`_list o, ...`)
with a key file that leaves it at once (open) or pages through it 100
times first (paging); the same for a menu over the relation (`%mnu`),
whose lines a print block makes. less runs in a pseudo-terminal of 80 x 25 on the
lines `_list o` prints, quits at once or after 100 pages. Each job runs 9
times; the median is reported. What the list itself costs is the
difference to the same process without the list; a page is the difference
between paging and opening, divided by the pages. A 20-item menu is timed
the same way against the process without it."""
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 11 13\n$\n"
PAGES = 100
RUNS = 9


def generator(n):
    return f"""_openw o b.rvs b
i = 0
.do i < {n}
.inc i
_null o
o.cislo = i
o.jmeno := jméno a příjmení 'i'
o.castka = and(i * 37, 65535) * 0.01
_write o 0
.end_do
_close o
"""


LIST_JOB = '_openr o b.rvs b\n_list o, "r1|mx", 1, 1, 23, 80, "Záznamy"\n_close o\n'
BARE_JOB = "_openr o b.rvs b\n_close o\n"
# The same records as a menu over the relation, each line made by a print block.
RELATION_MENU_JOB = '%mnu\n\nb\n{0,"r1|mx",1,1,23,80,"Záznamy"}\n.pr(cislo, " ", jmeno, castka)\n%\n'
MENU_JOB = ".menu(1,2,2,0,0,0,\"Volby\")\n" + "".join(f";volba číslo {i}\n" for i in range(1, 21)) + ".askn v\n"
EMPTY_JOB = ".; nothing\n"


class Bench:
    def __init__(self, binary, work):
        self.binary, self.work = binary, work

    def command_file(self, name, text):
        utf8 = os.path.join(self.work, name + ".txt")
        with open(utf8, "w", encoding="utf-8") as f:
            f.write(".enable substitution\n" + text)
        subprocess.run([self.binary, "--to-koi8", utf8, os.path.join(self.work, name + ".cmd")], check=True)

    def run(self, name, keys=None):
        cmd = [self.binary, "--headless", "--system-dir", os.path.dirname(self.binary)]
        if keys is not None:
            path = os.path.join(self.work, name + ".keys")
            with open(path, "w") as f:
                f.write(keys + "\n")
            cmd += ["--keys", path]
        t0 = time.perf_counter()
        p = subprocess.run(cmd + [name], cwd=self.work, capture_output=True, env=dict(os.environ, HOME=self.work))
        t = time.perf_counter() - t0
        if p.returncode != 0:
            sys.exit(f"sestava {name} failed:\n{p.stdout.decode('utf-8', 'replace')[-2000:]}")
        return t, p.stdout

    def median(self, name, keys=None):
        return statistics.median(self.run(name, keys)[0] for _ in range(RUNS))


def less_time(path, keys):
    """less in a pseudo-terminal of 80 x 25, fed `keys` once it has drawn
    its first screen; the time from start to its exit."""
    t0 = time.perf_counter()
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm", LESS="", LESSHISTFILE="-")
        os.execvp("less", ["less", path])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    sent = False
    while True:
        r, _, _ = select.select([fd], [], [], 5)
        if not r:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        if not sent:
            os.write(fd, keys)
            sent = True
    os.waitpid(pid, 0)
    os.close(fd)
    return time.perf_counter() - t0


def main():
    binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../build/sestava"))
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    if not shutil.which("less"):
        sys.exit("less is not installed")
    work = tempfile.mkdtemp(prefix="sestava-list-bench-")
    try:
        b = Bench(binary, work)
        with open(os.path.join(work, "b.rvs"), "w") as f:
            f.write(STRUCTURE)
        b.command_file("make", generator(n))
        b.run("make")
        b.command_file("lines", "_openr o b.rvs b\n_list o\n_close o\n")
        _, lines = b.run("lines")
        lines_path = os.path.join(work, "lines.txt")
        with open(lines_path, "wb") as f:
            f.write(lines)
        for name, text in (("list", LIST_JOB), ("bare", BARE_JOB), ("mnu", RELATION_MENU_JOB), ("menu", MENU_JOB), ("empty", EMPTY_JOB)):
            b.command_file(name, text)

        bare = b.median("bare")
        opened = b.median("list", "<ESC>")
        paged = b.median("list", "<SD>" * PAGES + "<ESC>")
        mnu_opened = b.median("mnu", "<ESC>")
        mnu_paged = b.median("mnu", "<SD>" * PAGES + "<ESC>")
        empty = b.median("empty")
        menu = b.median("menu", "<ESC>")
        less_open = statistics.median(less_time(lines_path, b"q") for _ in range(RUNS))
        less_paged = statistics.median(less_time(lines_path, b" " * PAGES + b"q") for _ in range(RUNS))

        page = (paged - opened) / PAGES
        less_page = (less_paged - less_open) / PAGES
        print(f"{n} records, {len(lines.splitlines())} lines, medians of {RUNS} runs, whole processes")
        print(f"open    sestava {opened * 1e3:7.1f} ms (list {(opened - bare) * 1e3:6.1f} ms over the process "
              f"without it, {bare * 1e3:.1f} ms)   less {less_open * 1e3:7.1f} ms   ratio {opened / less_open:5.2f}")
        print(f"paging  sestava {paged * 1e3:7.1f} ms for {PAGES} pages, {page * 1e3:6.3f} ms a page   "
              f"less {less_paged * 1e3:7.1f} ms, {less_page * 1e3:6.3f} ms a page")
        print(f"%mnu    open {mnu_opened * 1e3:7.1f} ms (menu {(mnu_opened - bare) * 1e3:6.1f} ms over the process "
              f"without it)   paging {mnu_paged * 1e3:7.1f} ms, {(mnu_paged - mnu_opened) / PAGES * 1e3:6.3f} ms a page")
        print(f"menu    sestava {menu * 1e3:7.1f} ms, 20 items drawn and left in {(menu - empty) * 1e3:6.2f} ms "
              f"over the process without it ({empty * 1e3:.1f} ms)")
    finally:
        if not os.environ.get("KEEP"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
