#!/usr/bin/env python3
"""Appends that a copy of the program holds back while it writes a run of
records: another copy sees them once the writer does anything else with
the relation (a statement on the cursor, opening the relation again and
reading it, closing it, or at the latest once a held block has waited
100 ms and the writer runs any statement), the writer's own numbers are the ones the records
get, and a copy killed in the middle of a run leaves a relation whose
records are a whole, gapless prefix of what it wrote, with a header that
agrees, to which the next copy appends."""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

RUN_TIMEOUT = 60
STRUCTURE = "4 6\ncislo 4 2 0 2 32 8 13\n$\n"

BURST = """.do i < {upto}
.inc i
_null o
o.cislo = i
_write o 0
.end_do
"""

# Waits until the test lets it go on: `.testfile` sets $eof to "y" while
# the file is missing.
STEP = """.open 1 krok{n}.txt
.close 1
k = 0
.testfile dale{n}.txt
.do "'$eof'" = "y"
.inc k
.if k > 5000000 .exit
.testfile dale{n}.txt
.end_do
"""

WRITER = (".enable substitution\n_openrw o data.rvs data\ni = 0\n"
          + BURST.format(upto=3000) + ";prvni beh veta='$exstat'\n_rewind o\n" + STEP.format(n=1)
          + BURST.format(upto=5000) + "_openr p data.rvs data\n_read --p\n;posledni 'p.cislo'\n_close p\n"
          + STEP.format(n=2)
          + BURST.format(upto=6000) + "_close o\n" + STEP.format(n=3)
          + "_openrw o data.rvs data\n" + BURST.format(upto=7000) + STEP.format(n=4) + "_close o\n")

KILLED = """.enable substitution
_openrw o data.rvs data
i = 0
.do i < 5000000
.inc i
_null o
o.cislo = i
_write o 0
.end_do
"""

AFTER = """.enable substitution
_openrw o data.rvs data
_null o
o.cislo = 0
_write o 0
;po padu veta='$exstat'
_close o
"""


def command(binary, tmp, name):
    return [binary, "--headless", "--log-dir", os.path.join(tmp, "log"),
            "--system-dir", os.path.dirname(binary), name]


def relation(path):
    """(count, [cislo of each record]) of the data file; raises on damage."""
    data = open(path, "rb").read()
    marker, data_start, record_bytes = struct.unpack_from("<IIH", data, 0)
    if marker != 0xFFFFFFFF:
        raise AssertionError("no header marker")
    count = struct.unpack_from("<I", data, 0x10)[0]
    if len(data) < data_start + count * record_bytes:
        raise AssertionError(f"file of {len(data)} bytes is too short for {count} records")
    numbers = []
    for r in range(count):
        rec = data[data_start + r * record_bytes: data_start + (r + 1) * record_bytes]
        words = struct.unpack("<%dH" % (record_bytes // 2), rec)
        if words[-1] != (12345 + sum(words[:-1])) & 0xFFFF:
            raise AssertionError(f"record {r + 1}: bad checksum")
        numbers.append(words[1] * 10000 + words[2])  # dd: base 10000, high word first
    return count, numbers


def wait_for(path, proc, deadline):
    while not os.path.exists(path):
        if proc.poll() is not None or time.time() > deadline:
            return False
        time.sleep(0.01)
    return True


def visible_points(binary, tmp, failures):
    with open(os.path.join(tmp, "w.cmd"), "w") as f:
        f.write(WRITER)
    p = subprocess.Popen(command(binary, tmp, "w"), cwd=tmp, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    deadline = time.time() + RUN_TIMEOUT
    try:
        for step, want, what in ((1, 3000, "a statement on the cursor"),
                                 (2, 5000, "opening and reading the relation again"),
                                 (3, 6000, "closing the cursor"),
                                 (4, 7000, "other statements for longer than a held block waits")):
            if not wait_for(os.path.join(tmp, f"krok{step}.txt"), p, deadline):
                failures.append(f"the writer did not reach step {step}")
                return
            if step == 4:
                # The writer runs the statements of its wait meanwhile.
                time.sleep(0.5)
            count, numbers = relation(os.path.join(tmp, "data.rda"))
            if count != want or numbers != list(range(1, want + 1)):
                failures.append(f"after {what}: {count} records seen by another copy, expected {want}")
            open(os.path.join(tmp, f"dale{step}.txt"), "w").close()
        out, _ = p.communicate(timeout=RUN_TIMEOUT)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    text = out.decode("utf-8", errors="replace")
    for line in ("prvni beh veta=3000", "posledni 5000"):
        if line not in text:
            failures.append(f"writer: missing '{line}' in:\n{text}")


def killed_in_a_run(binary, tmp, failures):
    os.remove(os.path.join(tmp, "data.rda"))
    with open(os.path.join(tmp, "k.cmd"), "w") as f:
        f.write(KILLED)
    p = subprocess.Popen(command(binary, tmp, "k"), cwd=tmp, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    data = os.path.join(tmp, "data.rda")
    deadline = time.time() + RUN_TIMEOUT
    # Killed once it has written several buffers.
    while (not os.path.exists(data) or os.path.getsize(data) < 200000) and time.time() < deadline:
        if p.poll() is not None:
            failures.append("the killed writer ended by itself")
            return
        time.sleep(0.005)
    p.send_signal(signal.SIGKILL)
    p.wait()
    try:
        count, numbers = relation(data)
    except AssertionError as e:
        failures.append(f"after SIGKILL: {e}")
        return
    if count == 0 or numbers != list(range(1, count + 1)):
        failures.append(f"after SIGKILL: {count} records, not the gapless run 1..{count}")
        return
    with open(os.path.join(tmp, "a.cmd"), "w") as f:
        f.write(AFTER)
    out = subprocess.run(command(binary, tmp, "a"), cwd=tmp, capture_output=True, timeout=RUN_TIMEOUT,
                         stdin=subprocess.DEVNULL).stdout.decode("utf-8", errors="replace")
    if f"po padu veta={count + 1}" not in out:
        failures.append(f"the next copy's append: expected record {count + 1} in:\n{out}")
    after, numbers = relation(data)
    if after != count + 1 or numbers[-1] != 0:
        failures.append(f"after the next append: {after} records, expected {count + 1}")


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-held-") as tmp:
        with open(os.path.join(tmp, "data.rvs"), "w") as f:
            f.write(STRUCTURE)
        visible_points(binary, tmp, failures)
        killed_in_a_run(binary, tmp, failures)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
