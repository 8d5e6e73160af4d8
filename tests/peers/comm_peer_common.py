"""Shared pieces of the communication peer tests: a temporary directory, a
peer process in its own process group (started under timeout(1), killed with
its children at the end), free ports, and a run of the program on a command
file (UTF-8 here, converted to KOI8-CS for the program)."""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback

SYSTEM_PYTHON = "/usr/bin/python3"
PEER_START_SECONDS = 15
PEER_LIFETIME_SECONDS = "120"
RUN_SECONDS = 60


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Peer:
    """A server process whose output goes to a log file."""

    def __init__(self, argv, log_path, cwd=None, env=None):
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen(["/usr/bin/timeout", "-s", "KILL", PEER_LIFETIME_SECONDS] + argv,
                                     stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     cwd=cwd, env=env, start_new_session=True)

    def text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", errors="replace")

    def wait_for(self, pattern, seconds=PEER_START_SECONDS):
        """The first group of `pattern` once it appears in the log."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            m = re.search(pattern, self.text())
            if m:
                return m.group(1) if m.groups() else m.group(0)
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("peer did not start:\n" + self.text())

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=5)
            except (subprocess.TimeoutExpired, ProcessLookupError):
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait(timeout=5)
        self.log.close()


def wait_for_port(port, seconds=PEER_START_SECONDS):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nothing listens on port %d" % port)


def to_koi8(binary, src, dst):
    """Converts a UTF-8 file to the internal code page with the program."""
    subprocess.run([binary, "--to-koi8", src, dst], check=True, timeout=30)


def run_program(binary, workdir, command_text, env_extra=None, name="case"):
    """Runs the command file; returns (exit code, standard output)."""
    utf8 = os.path.join(workdir, name + ".utf8")
    with open(utf8, "w", encoding="utf-8") as f:
        # Quote substitution is off at start; every case uses it.
        f.write(".es\n" + command_text)
    subprocess.run([binary, "--to-koi8", utf8, os.path.join(workdir, name + ".cmd")], check=True, timeout=30)
    os.remove(utf8)
    env = dict(os.environ, HOME=workdir, XDG_STATE_HOME=os.path.join(workdir, "state"))
    env.update(env_extra or {})
    p = subprocess.run([binary, "--headless", "--log-dir", os.path.join(workdir, "log"),
                        "--system-dir", os.path.dirname(binary), name],
                       cwd=workdir, capture_output=True, timeout=RUN_SECONDS, env=env, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout.decode("utf-8", errors="replace") + p.stderr.decode("utf-8", errors="replace")


class Checks:
    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)

    def finish(self, output=""):
        if self.failures:
            print("FAIL")
            for f in self.failures:
                print("  " + f)
            if output:
                print("--- output\n" + output)
            return 1
        print("ok")
        return 0


def temp_dir(prefix):
    d = tempfile.mkdtemp(prefix=prefix)
    os.chmod(d, 0o755)
    return d


def remove_dir(d):
    shutil.rmtree(d, ignore_errors=True)


def main_guard(fn):
    try:
        sys.exit(fn(os.path.abspath(sys.argv[1])))
    except Exception:  # a broken peer is a failed test, not a hang
        print("FAIL")
        traceback.print_exc()
        sys.exit(1)
