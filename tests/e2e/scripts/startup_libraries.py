#!/usr/bin/env python3
"""A headless batch job maps neither the window and sound library nor the
network, cryptography, system-font and printer-queue libraries: they are loaded when a
statement first needs one. The dynamic loader's own report (LD_DEBUG=libs)
says which libraries a run initialised; a run that hashes a file loads the
cryptography library then, and its result is right."""
import hashlib
import os
import subprocess
import sys
import tempfile

LOADED_ON_DEMAND = ("libSDL2", "libcurl", "libcrypto", "libfontconfig", "libfreetype", "libcups")


def run(binary, tmp, name, text):
    with open(os.path.join(tmp, name + ".cmd"), "w", encoding="ascii") as f:
        f.write(text)
    env = dict(os.environ, LD_DEBUG="libs", HOME=tmp)
    p = subprocess.run([binary, "--headless", "--log-dir", os.path.join(tmp, "log"),
                        "--system-dir", os.path.dirname(binary), name],
                       cwd=tmp, capture_output=True, timeout=30, env=env, stdin=subprocess.DEVNULL)
    initialised = [line.split()[-1] for line in p.stderr.decode(errors="replace").splitlines()
                   if "calling init:" in line]
    return p, initialised


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="sestava-startup-") as tmp:
        p, initialised = run(binary, tmp, "plain", ";ahoj\n")
        if p.returncode != 0 or p.stdout.decode() != "ahoj\n":
            failures.append(f"plain run: exit {p.returncode}, output {p.stdout!r}")
        if not initialised:
            failures.append("the loader reported no libraries: LD_DEBUG=libs gave nothing to check")
        for lib in LOADED_ON_DEMAND:
            if any(os.path.basename(path).startswith(lib) for path in initialised):
                failures.append(f"a headless run that needs it not loaded {lib}")

        with open(os.path.join(tmp, "data.bin"), "wb") as f:
            f.write(b"abc" * 1000)
        p, initialised = run(binary, tmp, "hash", ".crypt_hash data.bin, md5, data.md5\n;hotovo\n")
        if p.returncode != 0 or b"hotovo" not in p.stdout:
            failures.append(f"hash run: exit {p.returncode}, output {p.stdout!r}")
        if not any(os.path.basename(path).startswith("libcrypto") for path in initialised):
            failures.append("hashing a file did not load the cryptography library")
        digest = open(os.path.join(tmp, "data.md5"), "rb").read() if os.path.exists(os.path.join(tmp, "data.md5")) else b""
        want = hashlib.md5(b"abc" * 1000)
        if digest not in (want.digest(), want.hexdigest().encode(), want.hexdigest().upper().encode()) and \
                want.hexdigest() not in digest.decode(errors="replace").lower():
            failures.append(f"hash through the library loaded on demand is wrong: {digest!r}")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
