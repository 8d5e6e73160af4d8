#!/usr/bin/env python3
"""Runs one end-to-end case: a command file plus fixtures, run by the real
binary headless in a fresh temporary directory, its standard output and the
files it wrote compared with what is expected.

A case directory holds:
  case.cmd          the start command file (UTF-8 here, KOI8-ČS for the program)
  case_encoding     optional: "utf-8" or "utf-8-bom" hands case.cmd over in
                    UTF-8 (without or with a byte-order mark), unconverted
  expected.out      the expected standard output (UTF-8)
  keys              optional key file
  args              optional: extra command-line words, one line
  env               optional: NAME=VALUE lines added to the environment
                    (a fixed clock: SESTAVA_CLOCK=2027-01-03 09:05:07)
  exit_code         optional: the expected exit code (default 0)
  files/            optional fixtures copied into the run directory (UTF-8
                    text files ending in .cmd/.txt are converted to KOI8-ČS;
                    other files are copied as they are)
  expected_files/   optional: files the run must leave, compared byte for
                    byte; text files (.txt) as UTF-8, the way the program
                    writes them, converted to KOI8-ČS first only when the
                    case's args choose --text-files, for the names listed in
                    koi8_files (data bytes such as a saved memo), and for
                    .cmd files always
  expected.dump     optional: the expected final screen (--dump)
"""
import os
import shutil
import subprocess
import sys
import tempfile

TEXT_EXTENSIONS = (".cmd", ".txt", ".prg", ".prj")


def to_koi8(binary, src, dst):
    subprocess.run([binary, "--to-koi8", src, dst], check=True, timeout=30)


def main():
    binary, case = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="sestava-e2e-") as tmp:
        run = os.path.join(tmp, "run")
        os.makedirs(run)
        # case_encoding "utf-8" or "utf-8-bom": the command file is handed over
        # as a Linux editor writes it, not converted to KOI8-ČS first.
        encoding = ""
        if os.path.exists(os.path.join(case, "case_encoding")):
            encoding = open(os.path.join(case, "case_encoding")).read().strip()
        if encoding.startswith("utf-8"):
            with open(os.path.join(case, "case.cmd"), "rb") as src, open(os.path.join(run, "case.cmd"), "wb") as dst:
                dst.write((b"\xef\xbb\xbf" if encoding == "utf-8-bom" else b"") + src.read())
        else:
            to_koi8(binary, os.path.join(case, "case.cmd"), os.path.join(run, "case.cmd"))
        files = os.path.join(case, "files")
        if os.path.isdir(files):
            for root, _, names in os.walk(files):
                for n in names:
                    src = os.path.join(root, n)
                    rel = os.path.relpath(src, files)
                    dst = os.path.join(run, rel)
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    if n.lower().endswith(TEXT_EXTENSIONS):
                        to_koi8(binary, src, dst)
                    else:
                        shutil.copyfile(src, dst)
        cmd = [binary, "--headless", "--log-dir", os.path.join(tmp, "log")]
        if os.path.exists(os.path.join(case, "keys")):
            cmd += ["--keys", os.path.join(case, "keys")]
        dump = os.path.join(tmp, "screen.dump")
        cmd += ["--dump", dump]
        extra_args = []
        if os.path.exists(os.path.join(case, "args")):
            with open(os.path.join(case, "args"), encoding="utf-8") as f:
                extra = f.read().split()
            extra_args = extra
            cmd += [a.replace("@TMP@", tmp).replace("@BUILD@", os.path.dirname(binary)) for a in extra]
        if "--system-dir" not in cmd:
            cmd += ["--system-dir", os.path.dirname(binary)]
        cmd += ["case"]
        env = dict(os.environ, HOME=tmp, XDG_STATE_HOME=os.path.join(tmp, "state"))
        if os.path.exists(os.path.join(case, "env")):
            with open(os.path.join(case, "env"), encoding="utf-8") as f:
                for line in f.read().splitlines():
                    if "=" in line:
                        k, v = line.split("=", 1)
                        env[k] = v.replace("@TMP@", tmp)
        try:
            p = subprocess.run(cmd, cwd=run, capture_output=True, timeout=50, env=env, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            print("FAIL: the run did not end within 50 seconds")
            return 1
        out = p.stdout.decode("utf-8", errors="replace")
        failures = []
        want_code = 0
        if os.path.exists(os.path.join(case, "exit_code")):
            want_code = int(open(os.path.join(case, "exit_code")).read().strip())
        if p.returncode != want_code:
            failures.append(f"exit code {p.returncode}, expected {want_code}")
        with open(os.path.join(case, "expected.out"), encoding="utf-8") as f:
            expected = f.read()
        if out != expected:
            failures.append("standard output differs:\n--- expected\n" + expected + "--- got\n" + out + "---")
        exp_dump = os.path.join(case, "expected.dump")
        if os.path.exists(exp_dump):
            got = open(dump, encoding="utf-8").read() if os.path.exists(dump) else ""
            if got != open(exp_dump, encoding="utf-8").read():
                failures.append("screen dump differs:\n" + got)
        exp_files = os.path.join(case, "expected_files")
        # koi8_files: names of written files that hold data bytes, not text
        # lines (a memo saved by _savebig), compared in KOI8-ČS.
        koi8_files = set()
        if os.path.exists(os.path.join(case, "koi8_files")):
            koi8_files = set(open(os.path.join(case, "koi8_files")).read().split())
        if os.path.isdir(exp_files):
            for root, _, names in os.walk(exp_files):
                for n in names:
                    src = os.path.join(root, n)
                    rel = os.path.relpath(src, exp_files)
                    got_path = os.path.join(run, rel)
                    # Text files the program writes are UTF-8 (with LF) unless
                    # the case asks for KOI8-ČS with --text-files; expected
                    # files are kept in UTF-8 either way.
                    written_as_koi8 = (n.lower().endswith(".cmd") or "--text-files" in " ".join(extra_args)
                                       or rel in koi8_files)
                    if n.lower().endswith(TEXT_EXTENSIONS) and written_as_koi8:
                        conv = os.path.join(tmp, "expected-" + n)
                        to_koi8(binary, src, conv)
                        src = conv
                    want = open(src, "rb").read()
                    if not os.path.exists(got_path):
                        failures.append(f"file {rel} was not written")
                    elif open(got_path, "rb").read() != want:
                        failures.append(f"file {rel} differs")
        if failures:
            print("FAIL " + case)
            for f in failures:
                print(f)
            if p.stderr:
                print("stderr:", p.stderr.decode("utf-8", errors="replace"))
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
