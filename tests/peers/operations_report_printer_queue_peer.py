#!/usr/bin/env python3
"""The tabular report (tbn) on a raw queue of a private print server: two
break levels with their headers and footers, printed through a
needle-printer driver under an injected clock, once to the queue and once to
a print file (sb). The job must arrive byte for byte as the print file,
under the report's heading as its title, and the print file must hold the
report's lines in their order: every group header before its records, every
footer after them, the sums of each group and the total."""
import os
import shutil
import subprocess
import sys
import time

from private_print_server import (QueueUnavailable, cupsd_missing, error_log, finished_jobs, private_raw_queue,
                                  wait_for_jobs, write)

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, "..", "reports", "corpus", "printer_driver", "needle.txt")
STRUCTURE = "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n"
# Names and numbers in the order of the break keys; Čáp comes back after Ďas.
RECORDS = [(1, "Čáp", "1.5"), (1, "Čáp", "2"), (2, "Čáp", "3"), (1, "Ďas", "4"), (1, "Čáp", "5")]
ANSWERS = ("Přehled osob\n0\n60\n1\n2\n1\ncastka.\njmeno,cislo.\n"
           '"== sestava =="\n"Jméno: " jmeno\n"  Číslo: " cislo\n"    " castka\n'
           '"  součet čísla" castka\n"součet jména" castka\n"celkem" castka\n%\n')
# The report's lines after the page header, as the driver leaves them readable.
EXPECTED_LINES = ["Přehled osob  03.01.2027 a", "", "== sestava ==", "Jméno: Čáp", "  Číslo:        1", "1.50",
                  "2.00", "  součet čísla     3.50", "  Číslo:        2", "3.00", "  součet čísla     3.00",
                  "součet jména     6.50", "Jméno: Ďas", "  Číslo:        1", "4.00", "  součet čísla     4.00",
                  "součet jména     4.00", "Jméno: Čáp", "  Číslo:        1", "5.00", "  součet čísla     5.00",
                  "součet jména     5.00", "celkem    15.50"]


def command_file():
    lines = [".enable substitution", ".setprn jehla.drv", ".setprns surovy", "_openw o osoby.rvs osoby", "_null o"]
    for number, name, amount in RECORDS:
        lines += [f"o.cislo = {number}", f"o.jmeno := {name}", f"o.castka = {amount}", "_write o 0"]
    lines += ["_close o", "%tbn", "osoby.rvs osoby", "lp."]
    text = "\n".join(lines) + "\n" + ANSWERS
    text += ".fix_output tisk.prn\n%tbn\nosoby.rvs osoby\nlp,sb.\n" + ANSWERS + ";konec\n"
    return text


def readable_lines(data):
    """The print file's text lines without the driver's sequences and the page header."""
    lines = []
    for raw in data.replace(b"\r", b"").split(b"\n"):
        kept = bytes(b for b in raw if 32 <= b or b == 9)
        lines.append(kept)
    return lines


def main():
    binary = os.path.abspath(sys.argv[1])
    build = os.path.dirname(binary)
    if cupsd_missing():
        print("cupsd is not installed")
        return 77
    try:
        with private_raw_queue("surovy") as queue:
            root, sock, out, failures = queue.root, queue.sock, queue.out, list(queue.problems)
            work = os.path.join(root, "work")
            os.makedirs(work)
            shutil.copy(DRIVER, os.path.join(work, "jehla.drv"))
            write(os.path.join(work, "osoby.rvs"), STRUCTURE)
            write(os.path.join(work, "datum.dat"), "03.01.2027 a\n")
            write(os.path.join(work, "case.cmd"), command_file())
            env = dict(os.environ, HOME=work, SESTAVA_CLOCK="2027-01-03 09:05:07", CUPS_SERVER=sock)
            p = subprocess.run([binary, "--headless", "--system-dir", build, "--log-dir", os.path.join(work, "log"),
                                "case"], cwd=work, env=env, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
            text = p.stdout.decode("utf-8", "replace")
            if p.returncode != 0 or not text.rstrip().endswith("konec"):
                failures.append(f"the run did not end well (exit {p.returncode})")
            wait_for_jobs(out)
            time.sleep(0.5)  # a second job, wrongly sent, would arrive by now
            jobs = finished_jobs(out)
            path = os.path.join(work, "tisk.prn")
            printed = open(path, "rb").read() if os.path.exists(path) else None
            if printed is None:
                failures.append("the print file was not written")
            if len(jobs) != 1:
                failures.append(f"{len(jobs)} jobs arrived, expected 1")
            if jobs and printed is not None:
                job = open(jobs[0], "rb").read()
                if job != printed:
                    failures.append(f"the job ({len(job)} bytes) differs from the print file ({len(printed)} bytes)")
                if b"\x1b" not in job:
                    failures.append("the job holds no driver sequence")
                title = open(jobs[0].replace("job-", "title-"), "rb").read().decode("utf-8", "replace")
                if not title.startswith("Přehled osob"):
                    failures.append(f"the job's title is {title!r}")
            if printed is not None:
                failures += check_report(printed)
            if failures:
                print("FAIL: " + "; ".join(failures))
                print(text)
                print(p.stderr.decode("utf-8", "replace"))
                print(error_log(root))
                return 1
            print("1 passed, 0 failed")
            return 0
    except QueueUnavailable as e:
        print("FAIL: " + str(e))
        return 1


def check_report(printed):
    """The report's lines after the page header with the injected clock."""
    failures = []
    lines = [l.decode("latin-1") for l in readable_lines(printed)]
    header = [i for i, l in enumerate(lines) if "03.01.27 09:05:07" in l and "List    1" in l]
    if len(header) != 1:
        return [f"the page header with the injected clock appears {len(header)} times"]
    body = [l.strip() if l.strip()[:1].isdigit() else l.rstrip() for l in lines[header[0] + 2:]]
    while body and not body[-1]:
        body.pop()
    if len(body) != len(EXPECTED_LINES) or not all(map(same_line, EXPECTED_LINES, body)):
        failures.append("the report's lines differ:\n" + "\n".join(map(repr, body)))
    return failures


def same_line(expected, printed):
    """The driver gives each Czech letter a byte of its own code page: there
    any one byte is taken; every other character must be the same."""
    return len(expected) == len(printed) and all(e == p or ord(e) > 127 for e, p in zip(expected, printed))


if __name__ == "__main__":
    sys.exit(main())
