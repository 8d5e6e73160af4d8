#!/usr/bin/env python3
"""A printer queue of a private print server. The test starts cupsd on a
Unix socket with every directory under a temporary root; its ServerBin
links the system's filters and backends and adds a capture backend that
keeps each job's bytes and title. A raw queue takes a report printed through
a needle-printer driver: the job must arrive byte for byte as the print
file (sb) of the same report, under the report's title. A report that is
abandoned at its first page (pg:-1, answered Esc) must leave no job behind.
Installing the server must not have left a system service running or
enabled."""
import glob
import os
import shutil
import subprocess
import sys
import time

from private_print_server import QueueUnavailable, cupsd_missing, error_log, private_raw_queue, write

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reports", "corpus", "printer_driver",
                      "needle.txt")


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
            with open(os.path.join(work, "text.txt"), "wb") as f:
                for i in range(40):
                    f.write(f"radek {i:02d} X ".encode() + b"\n")
            write(os.path.join(work, "case.cmd"),
                  ".setprn jehla.drv\n.setprns surovy\n"
                  "%lst\ntext.txt\nfo:12:60,la:5.\n%\n"
                  ".fix_output tisk.prn\n%lst\ntext.txt\nfo:12:60,sb.\n%\n"
                  "%lst\ntext.txt\nfo:12:60,pg:-1.\n%\n;konec\n")
            env = dict(os.environ, HOME=work, SESTAVA_CLOCK="2027-01-03 09:05:07", CUPS_SERVER=sock)
            p = subprocess.run([binary, "--headless", "--system-dir", build, "--log-dir", os.path.join(work, "log"),
                                "case"], cwd=work, env=env, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
            text = p.stdout.decode("utf-8", "replace")
            if p.returncode != 0 or not text.rstrip().endswith("konec"):
                failures.append(f"the run did not end well (exit {p.returncode})")
            deadline = time.time() + 30
            jobs = []
            while time.time() < deadline:
                jobs = sorted(glob.glob(os.path.join(out, "job-*")))
                jobs = [j for j in jobs if not j.endswith(".part")]
                if jobs:
                    break
                time.sleep(0.1)
            time.sleep(1.0)  # a cancelled job that wrongly went on would arrive by now
            jobs = [j for j in sorted(glob.glob(os.path.join(out, "job-*"))) if not j.endswith(".part")]
            printed = open(os.path.join(work, "tisk.prn"), "rb").read() if os.path.exists(
                os.path.join(work, "tisk.prn")) else None
            if printed is None:
                failures.append("the print file was not written")
            if len(jobs) != 1:
                failures.append(f"{len(jobs)} jobs arrived, expected 1 (the abandoned report's job is cancelled)")
            if jobs and printed is not None:
                job = open(jobs[0], "rb").read()
                if job != printed:
                    failures.append(f"the job ({len(job)} bytes) differs from the print file ({len(printed)} bytes)")
                if b"\x1b" not in job:
                    failures.append("the job holds no driver sequence")
                title = open(jobs[0].replace("job-", "title-"), "rb").read().decode("utf-8", "replace")
                if title != "Výpis souboru: text.txt":
                    failures.append(f"the job's title is {title!r}")
                # la:5 asks for landscape on A4.
                options = open(jobs[0].replace("job-", "options-"), "rb").read().decode("utf-8", "replace")
                if "orientation-requested=4" not in options or "media=iso_a4_210x297mm" not in options:
                    failures.append(f"the job's options {options!r} are not landscape on A4")
            listing = subprocess.run(["lpstat", "-h", sock, "-o", "surovy"], capture_output=True, text=True)
            if listing.stdout.strip():
                failures.append("jobs are still waiting: " + listing.stdout.strip())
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


if __name__ == "__main__":
    sys.exit(main())
