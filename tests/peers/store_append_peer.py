#!/usr/bin/env python3
"""Two copies of the program append tagged records to one relation at the
same time. Both create the relation with `_openrw` if it is missing (only
one may create it, neither may truncate the other's records), then append.
Afterwards the data file must hold every tag exactly once, its header count
must match, and every record's checksum must be right. Each copy also
writes down the record number `$exstat` gave it for every record: that
record must be the one it wrote, though the copies' runs of appends come
between each other."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

RECORDS_PER_COPY = 20000
STRUCTURE = "9 6\ntag 2 2 0 10 58 10 13\nkopie 4 7 0 1 32 4 13\n$\n"


def command_file(copy):
    return (
        ".es\n"
        "_openrw t tagy.rvs tagy\n"
        f".open 1 {copy.lower()}_cisla.txt\n"
        # Both copies start appending together, so that their runs meet.
        f".open 2 {copy.lower()}_ceka.txt\n"
        ".close 2\n"
        "k = 0\n"
        ".testfile start.txt\n"
        ".do \"'$eof'\" = \"y\"\n"
        ".inc k\n"
        ".if k > 50000000 .exit\n"
        ".testfile start.txt\n"
        ".end_do\n"
        "i = 0\n"
        f".do i < {RECORDS_PER_COPY}\n"
        ".inc i\n"
        "_null t\n"
        f"t.tag := {copy}'i'\n"
        f"t.kopie = {ord(copy)}\n"
        "_write t 0\n"
        ".write 1 'i' '$exstat'\n"
        ".end_do\n"
        ".close 1\n"
        "_close t\n"
        ";hotovo\n"
    )


def read_relation(path):
    data = open(path, "rb").read()
    marker, data_start, record_bytes = struct.unpack_from("<IIH", data, 0)
    if marker != 0xFFFFFFFF:
        raise AssertionError("no header marker")
    count = struct.unpack_from("<I", data, 0x10)[0]
    if len(data) != data_start + count * record_bytes:
        raise AssertionError(f"file size {len(data)} does not fit {count} records of {record_bytes} bytes")
    tags = []
    for r in range(count):
        rec = data[data_start + r * record_bytes: data_start + (r + 1) * record_bytes]
        words = struct.unpack("<%dH" % (record_bytes // 2), rec)
        if words[-1] != (12345 + sum(words[:-1])) & 0xFFFF:
            raise AssertionError(f"record {r + 1}: bad checksum")
        if words[0] & 0x8000:
            raise AssertionError(f"record {r + 1}: deleted")
        tags.append(rec[2:12].decode("ascii").rstrip())
    return tags


def main():
    binary = os.path.abspath(sys.argv[1])
    tmp = tempfile.mkdtemp(prefix="sestava-store-append-")
    procs = []
    try:
        with open(os.path.join(tmp, "tagy.rvs"), "w") as f:
            f.write(STRUCTURE)
        for copy in "AB":
            with open(os.path.join(tmp, copy.lower() + ".cmd"), "w") as f:
                f.write(command_file(copy))
        env = dict(os.environ, HOME=tmp, XDG_STATE_HOME=os.path.join(tmp, "state"))
        for copy in "ab":
            cmd = [binary, "--headless", "--log-dir", os.path.join(tmp, "log_" + copy),
                   "--system-dir", os.path.dirname(binary), copy]
            procs.append(subprocess.Popen(cmd, cwd=tmp, env=env, stdin=subprocess.DEVNULL,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE))
        for copy in "ab":
            waiting = os.path.join(tmp, copy + "_ceka.txt")
            for _ in range(6000):
                if os.path.exists(waiting):
                    break
                time.sleep(0.01)
        open(os.path.join(tmp, "start.txt"), "w").close()
        outputs = [p.communicate(timeout=90) for p in procs]
        for p, (out, err) in zip(procs, outputs):
            text = out.decode("utf-8", "replace")
            if p.returncode != 0 or "hotovo" not in text:
                print("FAIL: a copy did not finish:", p.returncode, text, err.decode("utf-8", "replace"))
                return 1
        tags = read_relation(os.path.join(tmp, "tagy.rda"))
        wanted = sorted(f"{c}{i}" for c in "AB" for i in range(1, RECORDS_PER_COPY + 1))
        if sorted(tags) != wanted:
            missing = set(wanted) - set(tags)
            extra = [t for t in tags if tags.count(t) > 1 or t not in wanted]
            print(f"FAIL: {len(tags)} records; missing {sorted(missing)[:10]}, wrong {extra[:10]}")
            return 1
        for copy in "AB":
            for line in open(os.path.join(tmp, copy.lower() + "_cisla.txt")):
                i, number = line.split()
                number = int(number)
                if not 1 <= number <= len(tags) or tags[number - 1] != f"{copy}{i}":
                    got = tags[number - 1] if 1 <= number <= len(tags) else "nothing"
                    print(f"FAIL: copy {copy} was told record {number} for {copy}{i}; it holds {got}")
                    return 1
        switches = sum(1 for a, b in zip(tags, tags[1:]) if a[0] != b[0])
        print(f"ok: {len(tags)} records, every tag once, every told number right; the copies took turns {switches} times")
        return 0
    except Exception as e:  # noqa: BLE001
        print("FAIL:", e)
        return 1
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait(timeout=10)
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
