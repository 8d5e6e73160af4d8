#!/usr/bin/env python3
"""Files that cannot be command files, and runs that are cut short, through
the real binary headless in a fresh temporary directory: a named pipe as the
start file, an `@` argument file or an `.openr` target is refused at once
(never waited for); a start file that is a directory, unreadable or too large
is reported with its reason and exit code 4; a close signal ends an open that
waits on a pipe; a run stopped by its time limit says so and exits with 6.
Every run has a timeout, so that a hang fails the test instead of blocking it."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RUN_TIMEOUT = 10  # seconds: every case here ends at once or within a second
NOBODY = 65534


def to_koi8(binary, text, path):
    utf8 = path + ".utf8"
    with open(utf8, "w", encoding="utf-8") as f:
        f.write(text)
    subprocess.run([binary, "--to-koi8", utf8, path], check=True, timeout=30)
    os.remove(utf8)


def command(binary, tmp, *args):
    return [binary, "--headless", "--log-dir", os.path.join(tmp, "log"),
            "--system-dir", os.path.dirname(binary)] + list(args)


def run(binary, tmp, *args, user=None):
    """Runs the binary in tmp; returns (exit code, stdout + stderr) or None on a hang."""
    preexec = None
    if user is not None:
        def preexec():
            os.setgid(user)
            os.setuid(user)
    try:
        p = subprocess.run(command(binary, tmp, *args), cwd=tmp, capture_output=True, timeout=RUN_TIMEOUT,
                           stdin=subprocess.DEVNULL, preexec_fn=preexec,
                           env=dict(os.environ, HOME=tmp, XDG_STATE_HOME=os.path.join(tmp, "state")))
    except subprocess.TimeoutExpired:
        return None
    return p.returncode, (p.stdout + p.stderr).decode("utf-8", errors="replace")


def unreadable_start_file(binary, tmp):
    """An existing start file that this user may not read. Root reads every
    file, so as root the run is made as the user nobody."""
    path = os.path.join(tmp, "zakazany.cmd")
    to_koi8(binary, ";nikdy\n", path)
    os.chmod(path, 0)
    if os.geteuid() != 0:
        return run(binary, tmp, "zakazany")
    # The program and its error file are copied where that user reaches
    # them, whatever the rights of the build directory.
    own = os.path.join(tmp, "program")
    os.makedirs(own)
    shutil.copy2(binary, os.path.join(own, "sestava"))
    shutil.copy2(os.path.join(os.path.dirname(binary), "chb."), os.path.join(own, "chb."))
    for d in (tmp, own):
        os.chmod(d, 0o755)
    os.chmod(os.path.join(own, "chb."), 0o644)
    os.chown(os.path.join(tmp, "log"), NOBODY, NOBODY)
    return run(os.path.join(own, "sestava"), tmp, "zakazany", user=NOBODY)


def sigterm_ends_waiting_open(binary, tmp):
    """`.open` of a pipe that nobody reads waits for a reader; the first close
    signal ends the run in order."""
    to_koi8(binary, ";začátek\n.open 1 roura\n;dál\n", os.path.join(tmp, "zapis.cmd"))
    p = subprocess.Popen(command(binary, tmp, "zapis"), cwd=tmp, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL, env=dict(os.environ, HOME=tmp))
    time.sleep(1.0)  # it is waiting in the open by now
    p.send_signal(signal.SIGTERM)
    try:
        out, _ = p.communicate(timeout=5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        return None
    return p.returncode, out.decode("utf-8", errors="replace")


def main():
    binary = sys.argv[1]
    failures = []
    tmp = tempfile.mkdtemp(prefix="sestava-start-")
    try:
        os.makedirs(os.path.join(tmp, "log"))
        os.mkfifo(os.path.join(tmp, "roura"))
        os.mkfifo(os.path.join(tmp, "rourovy.cmd"))
        os.makedirs(os.path.join(tmp, "adresar.cmd"))
        with open(os.path.join(tmp, "velky.cmd"), "wb") as f:
            f.truncate(65 * 1024 * 1024)  # sparse: past the bound of a command file
        to_koi8(binary, ".openr 1 roura\n", os.path.join(tmp, "cteni.cmd"))
        to_koi8(binary, "typ @roura\n;po operaci\n", os.path.join(tmp, "argumenty.cmd"))
        to_koi8(binary, ".do 1 = 1\n.end_do\n", os.path.join(tmp, "smycka.cmd"))

        cases = [
            # name, run, expected exit code, text the output must hold
            ("a pipe as the start file", lambda: run(binary, tmp, "rourovy"), 4,
             "rourovy nelze otevřít - není obyčejný soubor"),
            ("a pipe as the target of .openr", lambda: run(binary, tmp, "cteni"), 1,
             "roura nelze otevřít - není obyčejný soubor"),
            ("a pipe as an @ argument file", lambda: run(binary, tmp, "argumenty"), 0, "po operaci"),
            ("a directory as the start file", lambda: run(binary, tmp, "adresar"), 4,
             "adresar nelze otevřít - je to adresář"),
            ("an unreadable start file", lambda: unreadable_start_file(binary, tmp), 4,
             "zakazany nelze otevřít - přístup odepřen"),
            ("a start file past the bound", lambda: run(binary, tmp, "velky"), 4,
             "velky nelze otevřít - soubor je příliš velký"),
            ("a close signal while an open waits", lambda: sigterm_ends_waiting_open(binary, tmp), 128 + 15,
             "roura nelze otevřít"),
            ("the time limit", lambda: run(binary, tmp, "--time-limit", "1", "smycka"), 6,
             "stopped by the time limit"),
        ]
        for name, case, want_code, want_text in cases:
            result = case()
            if result is None:
                failures.append(f"{name}: the run did not end")
                continue
            code, out = result
            if code != want_code:
                failures.append(f"{name}: exit code {code}, expected {want_code}\n{out}")
            if want_text not in out:
                failures.append(f"{name}: no {want_text!r} in\n{out}")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
