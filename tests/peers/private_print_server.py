"""A private print server for the printer tests: cupsd on a Unix socket with
every directory under a temporary root. Its ServerBin links the system's
filters and backends and adds a capture backend that keeps each job's
bytes, title and options in the folder of its device URI."""
import contextlib
import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time

SERVER_BIN_LINKS = ["filter", "cgi-bin", "daemon", "driver", "monitor", "notifier"]
CAPTURE_BACKEND = """#!/bin/sh
# capture: keeps a job's bytes and title in the folder of its device URI.
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Capture backend"'
  exit 0
fi
dir="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then cat "$6" > "$dir/job-$1.part"; else cat > "$dir/job-$1.part"; fi
printf '%s' "$3" > "$dir/title-$1"
printf '%s' "$5" > "$dir/options-$1"
mv "$dir/job-$1.part" "$dir/job-$1"
exit 0
"""
def system_services_left():
    """Units of the print server that are enabled, or a cupsd of the system."""
    found = [os.path.basename(p) for p in glob.glob("/etc/systemd/system/*.wants/cups*")]
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().split(b"\0")
        except OSError:
            continue
        # Another test's private server (its configuration in a temporary
        # root) runs beside this one under ctest -j; only the system's counts.
        if cmd and os.path.basename(cmd[0]) == b"cupsd" and not any(b"/sestava-cups-" in a for a in cmd):
            found.append("running cupsd " + b" ".join(cmd).decode("utf-8", "replace"))
    return found


def write(path, text, mode=None):
    with open(path, "w") as f:
        f.write(text)
    if mode is not None:
        os.chmod(path, mode)


def start_server(root):
    for d in ["etc", "cache", "state", "spool", "tmp", "log", "bin/backend", "out"]:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    os.chmod(root, 0o755)
    os.chmod(os.path.join(root, "out"), 0o777)
    os.chmod(os.path.join(root, "spool"), 0o710)
    for d in SERVER_BIN_LINKS:
        if os.path.exists("/usr/lib/cups/" + d):
            os.symlink("/usr/lib/cups/" + d, os.path.join(root, "bin", d))
    for b in glob.glob("/usr/lib/cups/backend/*"):
        os.symlink(b, os.path.join(root, "bin", "backend", os.path.basename(b)))
    write(os.path.join(root, "bin", "backend", "capture"), CAPTURE_BACKEND, 0o755)
    sock = os.path.join(root, "cups.sock")
    write(os.path.join(root, "etc", "cupsd.conf"), f"""Listen {sock}
LogLevel debug
WebInterface No
Browsing No
DefaultShared No
JobRetryLimit 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
    user = "User lp\nGroup lp\n" if os.getuid() == 0 else ""
    write(os.path.join(root, "etc", "cups-files.conf"), f"""{user}ServerRoot {root}/etc
ServerBin {root}/bin
CacheDir {root}/cache
StateDir {root}/state
RequestRoot {root}/spool
TempDir {root}/tmp
AccessLog {root}/log/access_log
ErrorLog {root}/log/error_log
PageLog {root}/log/page_log
Printcap {root}/printcap
PrintcapFormat bsd
ServerKeychain {root}/ssl
""")
    server = subprocess.Popen(["cupsd", "-f", "-c", os.path.join(root, "etc", "cupsd.conf"), "-s",
                               os.path.join(root, "etc", "cups-files.conf")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    deadline = time.time() + 20
    while time.time() < deadline:
        if os.path.exists(sock) and subprocess.run(["lpstat", "-h", sock, "-r"], capture_output=True).returncode == 0:
            return server, sock
        if server.poll() is not None:
            break
        time.sleep(0.1)
    return server, None


def error_log(root):
    try:
        return open(os.path.join(root, "log", "error_log"), errors="replace").read()[-4000:]
    except OSError:
        return ""


def add_raw_queue(sock, name, out):
    """A raw queue whose jobs the capture backend keeps in `out`; the error
    text, or None."""
    r = subprocess.run(["lpadmin", "-h", sock, "-p", name, "-E", "-v", "capture:" + out],
                       capture_output=True, text=True)
    return None if r.returncode == 0 else r.stdout + r.stderr


def finished_jobs(out):
    return [j for j in sorted(glob.glob(os.path.join(out, "job-*"))) if not j.endswith(".part")]


def wait_for_jobs(out, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if finished_jobs(out):
            break
        time.sleep(0.1)
    return finished_jobs(out)


def stop_server(server):
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()


def cupsd_missing():
    """True where no cupsd is installed: the test is then a skip."""
    return not shutil.which("cupsd") and not os.path.exists("/usr/sbin/cupsd")


class QueueUnavailable(Exception):
    """The private server or its queue could not be made (a failure, not a skip)."""


class PrivateQueue:
    def __init__(self, root, sock, out, problems):
        self.root, self.sock, self.out, self.problems = root, sock, out, problems


@contextlib.contextmanager
def private_raw_queue(queue):
    """The private server under a fresh temporary root with one raw queue
    named `queue`, whose jobs land in root/out; stopped whatever happens.
    `problems` of what it yields lists a system print service left enabled
    or running, which the test reports as a failure."""
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin"
    left = system_services_left()
    problems = ["the print server's system service is enabled or running: " + ", ".join(left)] if left else []
    with tempfile.TemporaryDirectory(prefix="sestava-cups-") as root:
        server, sock = start_server(root)
        try:
            if sock is None:
                raise QueueUnavailable("the private print server did not start\n" + error_log(root))
            out = os.path.join(root, "out")
            problem = add_raw_queue(sock, queue, out)
            if problem:
                raise QueueUnavailable("lpadmin: " + problem)
            yield PrivateQueue(root, sock, out, problems)
        finally:
            stop_server(server)
